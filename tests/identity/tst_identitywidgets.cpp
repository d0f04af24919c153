/*
 * Qt Test suite for the local user name dialog, the clipboard text wrapper and copying the local
 * address. Before each test, init makes a new settings store in a temporary folder and empties the
 * clipboard; cleanup then drops the store before the folder that holds its file. The data-driven
 * tests pair a _data function that adds named rows with a test that reads each row through QFETCH.
 * Together the tests show that names and clipboard bytes travel as single-byte Latin-1 text: the
 * byte 0xEB shows as ë, characters outside Latin-1 are refused while typing or read back as '?',
 * and a zero byte ends the text.
 */
#include "TypeText.h"

#include "identity/CClipboardText.h"
#include "identity/CLocalUserNameDialog.h"
#include "identity/CopyLocalIP.h"
#include "identity/LocalUserName.h"
#include "settings/CSettingsStore.h"
#include "settings/ForgetAllSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestIdentityWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test-only locations, so the run leaves the user's real
    // settings alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void dialogShowsStoredName_data();
    void dialogShowsStoredName();
    void okStoresTheField_data();
    void okStoresTheField();
    void cancelStoresNothing();
    void dialogIsEmptyAfterForgetAllSettings();
    void dialogRefusesCharactersOutsideSingleByteText();

    void putText_data();
    void putText();
    void getText_data();
    void getText();
    void clipboardWithoutTextGivesEmpty();
    void closedClipboardIsLeftAlone();

    void copyLocalIP_data();
    void copyLocalIP();

private:
    // The tests find the dialog's controls by object name, so these names must match the ones the
    // dialog sets. findChild gives null when no child has that name.
    QLineEdit* nameEdit(CLocalUserNameDialog& dialog) const {
        return dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    }
    QPushButton* button(CLocalUserNameDialog& dialog, const char* name) const {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

    // Both are made again for every test, so a stored name never carries over from one test to the
    // next.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> settings;
};

void TestIdentityWidgets::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    settings = std::make_unique<CSettingsStore>(folder->filePath(QStringLiteral("settings.db")));
    QVERIFY(settings->isAvailable());
    // Each test then sees only what it puts on the clipboard itself.
    QGuiApplication::clipboard()->clear();
}

void TestIdentityWidgets::cleanup() {
    settings.reset();
    folder.reset();
}

void TestIdentityWidgets::dialogShowsStoredName_data() {
    QTest::addColumn<bool>("store");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    // The "none" row stores nothing and the "empty" row stores an empty name; both must show an
    // empty field.
    QTest::newRow("none") << false << QByteArray() << QString();
    QTest::newRow("empty") << true << QByteArray() << QString();
    QTest::newRow("name") << true << QByteArray("Ann") << QStringLiteral("Ann");
    // The stored byte 0xEB is read as Latin-1 and shows as ë.
    QTest::newRow("latin-1") << true << QByteArray("Zo\xEB") << QStringLiteral("Zoë");
}

void TestIdentityWidgets::dialogShowsStoredName() {
    QFETCH(bool, store);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    if (store) {
        QVERIFY(StoreUserName(*settings, stored));
    }
    CLocalUserNameDialog dialog(*settings);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Local User Name"));
    QCOMPARE(nameEdit(dialog)->text(), shown);
    QCOMPARE(dialog.name(), shown);
    QVERIFY(button(dialog, "okButton")->isDefault());
}

void TestIdentityWidgets::okStoresTheField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("effective");

    QTest::newRow("name") << QStringLiteral("Bob") << QByteArray("Bob") << QByteArray("Bob");
    QTest::newRow("latin-1") << QStringLiteral("Zoë") << QByteArray("Zo\xEB")
                             << QByteArray("Zo\xEB");
    QTest::newRow("blanks kept") << QStringLiteral(" Bob ") << QByteArray(" Bob ")
                                 << QByteArray(" Bob ");
    // An empty field is written too, and then peers see the default.
    QTest::newRow("empty") << QString() << QByteArray() << QByteArray("Kiv Client");
}

void TestIdentityWidgets::okStoresTheField() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, effective);

    // An old name is stored first, and selecting all and pressing Delete clears it from the field,
    // so what is saved can only have come from the typed text.
    QVERIFY(StoreUserName(*settings, "Old name"));
    CLocalUserNameDialog dialog(*settings);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    nameEdit(dialog)->selectAll();
    QTest::keyClick(nameEdit(dialog), Qt::Key_Delete);
    TypeText(nameEdit(dialog), typed);
    // Return presses the default OK button, which accepts the dialog and stores the field.
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(StoredUserName(*settings), stored);
    QCOMPARE(EffectiveUserName(*settings, kCallingUserNameDefault), effective);

    // A new dialog reads the store again, so it shows exactly what was typed, blanks included.
    CLocalUserNameDialog reopened(*settings);
    QCOMPARE(nameEdit(reopened)->text(), typed);
}

void TestIdentityWidgets::cancelStoresNothing() {
    CLocalUserNameDialog dialog(*settings);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // keyClicks is enough here because the text is ASCII.
    QTest::keyClicks(nameEdit(dialog), QStringLiteral("Ann"));
    QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(StoredUserName(*settings).isEmpty());
    // With no name stored, the answering side falls back to "Kiv Server", just as the calling side
    // falls back to "Kiv Client".
    QCOMPARE(EffectiveUserName(*settings, kAnsweringUserNameDefault), QByteArray("Kiv Server"));
}

void TestIdentityWidgets::dialogIsEmptyAfterForgetAllSettings() {
    QVERIFY(StoreUserName(*settings, "Ann"));
    ForgetAllSettings(*settings);
    CLocalUserNameDialog dialog(*settings);
    QVERIFY(nameEdit(dialog)->text().isEmpty());
}

void TestIdentityWidgets::dialogRefusesCharactersOutsideSingleByteText() {
    CLocalUserNameDialog dialog(*settings);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // '€' and U+4E2D have no single byte, so the field drops them and keeps "Ann".
    TypeText(nameEdit(dialog), QStringLiteral("A€n\u4e2dn"));
    QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("Ann"));
    QCOMPARE(nameEdit(dialog)->maxLength(), kMaxLocalUserNameLength);
}

void TestIdentityWidgets::putText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("onClipboard");

    QTest::newRow("address") << QByteArray("192.168.1.20") << QStringLiteral("192.168.1.20");
    QTest::newRow("latin-1") << QByteArray("caf\xE9 \xA9") << QStringLiteral("café ©");
    QTest::newRow("line breaks kept") << QByteArray("a\r\nb\n") << QStringLiteral("a\r\nb\n");
    // The five bytes "ab\0cd" put only "ab", because the text ends at the zero byte.
    QTest::newRow("ends at zero byte") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
}

void TestIdentityWidgets::putText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, onClipboard);

    CClipboardText clipboard;
    QVERIFY(clipboard.Open());
    QVERIFY(clipboard.PutText(bytes));
    QCOMPARE(QGuiApplication::clipboard()->text(), onClipboard);
    // What was put comes back as the same bytes, up to the zero byte.
    QCOMPARE(clipboard.GetText(),
             bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
    clipboard.Close();
    QVERIFY(!clipboard.isOpen());
}

void TestIdentityWidgets::getText_data() {
    QTest::addColumn<QString>("onClipboard");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << QStringLiteral("hello") << QByteArray("hello");
    QTest::newRow("latin-1") << QStringLiteral("Zoë ÿ") << QByteArray("Zo\xEB \xFF");
    // Each character outside Latin-1 becomes a single '?', so "5€ Ψ" gives "5? ?".
    QTest::newRow("outside latin-1") << QStringLiteral("5€ Ψ") << QByteArray("5? ?");
    // U+1F600 takes two UTF-16 units but gives one '?'.
    QTest::newRow("surrogate pair is one character")
        << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("line breaks kept") << QStringLiteral("a\nb\r\n") << QByteArray("a\nb\r\n");
    QTest::newRow("ends at zero") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")
                                  << QByteArray("ab");
}

void TestIdentityWidgets::getText() {
    QFETCH(QString, onClipboard);
    QFETCH(QByteArray, bytes);

    QGuiApplication::clipboard()->setText(onClipboard);
    CClipboardText clipboard;
    QVERIFY(clipboard.Open());
    QCOMPARE(clipboard.GetText(), bytes);
}

void TestIdentityWidgets::clipboardWithoutTextGivesEmpty() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    CClipboardText clipboard;
    QVERIFY(clipboard.Open());
    // A second Open fails while the clipboard is already open.
    QVERIFY(!clipboard.Open());
    QVERIFY(clipboard.GetText().isEmpty());
    // Asking for text leaves the image on the clipboard.
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
}

void TestIdentityWidgets::closedClipboardIsLeftAlone() {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    CClipboardText clipboard;
    // Before Open, PutText fails and GetText gives nothing. After Close, PutText fails again, so
    // the clipboard still holds "before".
    QVERIFY(!clipboard.PutText("after"));
    QVERIFY(clipboard.GetText().isEmpty());
    QVERIFY(clipboard.Open());
    clipboard.Close();
    QVERIFY(!clipboard.PutText("after"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestIdentityWidgets::copyLocalIP_data() {
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("onClipboard");

    QTest::newRow("known") << true << QStringLiteral("192.168.1.20") << true
                           << QStringLiteral("192.168.1.20");
    QTest::newRow("unknown") << false << QString() << false << QStringLiteral("before");
    // An unknown address is not copied even if some text is at hand.
    QTest::newRow("unknown with text")
        << false << QStringLiteral("10.0.0.1") << false << QStringLiteral("before");
}

void TestIdentityWidgets::copyLocalIP() {
    QFETCH(bool, known);
    QFETCH(QString, address);
    QFETCH(bool, copied);
    QFETCH(QString, onClipboard);

    // With "before" set first, the rows where nothing is copied can show that the clipboard was
    // left as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QCOMPARE(CopyLocalIP(known, address), copied);
    QCOMPARE(QGuiApplication::clipboard()->text(), onClipboard);
}

// QTEST_MAIN makes the application object that the widgets and the clipboard need. The .moc file
// is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestIdentityWidgets)
#include "tst_identitywidgets.moc"
