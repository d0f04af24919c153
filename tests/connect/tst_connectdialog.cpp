/*
 * Drives CConnectDialog through its child widgets, found by object name, using real mouse and key
 * events against a CSettingsStore seeded with three addressed entries and one entry key that has
 * no address. makeDialog replaces the dialog's message boxes with a callback that records each
 * caption and text in boxes, so tests compare the messages shown instead of blocking on them. The
 * tests check which buttons are enabled for each pair of texts, how Connect resolves a nickname
 * through the book, what Add and Remove write to the store, and that only single-byte characters
 * can be typed or pasted. Each test function calls makeDialog before any widget helper, since
 * every helper reads the dialog member.
 */
#include "../identity/TypeText.h"

#include "net/CAddressBook.h"
#include "net/CConnectDialog.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One recorded message box; equality on both fields lets a whole list of them be checked with a
// single QCOMPARE.
struct Box {
    QString caption;
    QString text;
    bool operator==(const Box& other) const {
        return caption == other.caption && text == other.text;
    }
};

using Boxes = QList<Box>;

// Gives QTest a printable form of a Box for the message shown when a comparison involving one
// fails.
char* toString(const Box& box) {
    return QTest::toString(box.caption + QStringLiteral(": ") + box.text);
}

// The exact caption and text the dialog is expected to pass to its information box for each kind
// of refusal.
const Box kCommaBox{QStringLiteral("Invalid Data"),
                    QStringLiteral("The nickname and IP address cannot contain a comma")};
const Box kBackslashBox{QStringLiteral("Invalid Data"),
                        QStringLiteral("The nickname cannot contain a backslash")};
const Box kExistsBox{QStringLiteral("Nickname Exists"),
                     QStringLiteral("That nickname already exists")};
const Box kNotFoundBox{QStringLiteral("Nickname Not Found"),
                       QStringLiteral("Nickname not found in the address book")};
const Box kNoAddressBox{QStringLiteral("No IP Address"),
                        QStringLiteral("No address stored for the requested nickname")};

} // namespace

// Registers Box so that Boxes can serve as a test data column.
Q_DECLARE_METATYPE(Box)

class TestConnectDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void opensWithSortedBookAndButtonsOff();
    void buttonsFollowTheTexts_data();
    void buttonsFollowTheTexts();
    void clearEmptiesBothTexts();
    void pickingAnEntryFillsTheTexts();
    void doubleClickConnectsToTheEntry();
    void connecting_data();
    void connecting();
    void enterConnectsAndEscapeCancels();
    void add_data();
    void add();
    void addSelectsTheNewEntryWithoutPickingIt();
    void removeDeletesOnlyThePickedEntry();
    void entryWithCommaInItsNameIsPickedAndRemovedWhole();
    void textsOutsideSingleByteTextAreRefused();

private:
    void makeDialog();
    QLineEdit* nicknameEdit() const;
    QLineEdit* addressEdit() const;
    QPushButton* button(const char* name) const;
    QListWidget* entryList() const;
    QStringList listTexts() const;
    void pick(const QString& text);
    QByteArray storedAddress(const QString& nickname);
    void writeEntry(const QString& nickname, const QByteArray& address);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> settings;
    std::unique_ptr<CConnectDialog> dialog;
    Boxes boxes;
};

// Seeds the book before every test function and data row: the listing shows bob, Alice and carol,
// while Dave exists only as a key.
void TestConnectDialog::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    settings = std::make_unique<CSettingsStore>(folder->filePath(QStringLiteral("settings.db")));
    QVERIFY(settings->isAvailable());
    boxes.clear();
    CAddressBook book(*settings);
    QCOMPARE(book.Add("bob", "10.0.0.2"), CAddressBook::AddResult::Added);
    QCOMPARE(book.Add("Alice", "alice.example.org"), CAddressBook::AddResult::Added);
    QCOMPARE(book.Add("carol", "10.0.0.3"), CAddressBook::AddResult::Added);
    // Listed nowhere, but found by a lookup.
    CSettingsKey key(*settings);
    // Opening with creation leaves the key without any value, so Connect on Dave reports no
    // address and Add of dave reports that the nickname exists.
    QVERIFY(key.Open(SettingsRoot::CurrentUser, addressBookEntryKey(QStringLiteral("Dave")), true));
}

void TestConnectDialog::cleanup() {
    // The dialog goes first, then the store it was built on, then the folder that holds the
    // store's file.
    dialog.reset();
    settings.reset();
    folder.reset();
}

void TestConnectDialog::makeDialog() {
    dialog = std::make_unique<CConnectDialog>(*settings);
    // The callback stands in for the dialog's message box, and it also checks that each box would
    // be parented to the dialog.
    dialog->setInformationBox([this](QWidget* parent, const QString& caption, const QString& text) {
        QCOMPARE(parent, dialog.get());
        boxes.append({caption, text});
    });
    dialog->show();
    // Waiting until the window is exposed makes the positions from visualItemRect valid for the
    // clicks that follow.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

// These lookups go by object name, so every test that uses them depends on the dialog keeping
// these names.
QLineEdit* TestConnectDialog::nicknameEdit() const {
    return dialog->findChild<QLineEdit*>(QStringLiteral("nicknameEdit"));
}

QLineEdit* TestConnectDialog::addressEdit() const {
    return dialog->findChild<QLineEdit*>(QStringLiteral("addressEdit"));
}

QPushButton* TestConnectDialog::button(const char* name) const {
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

QListWidget* TestConnectDialog::entryList() const {
    return dialog->findChild<QListWidget*>(QStringLiteral("entryList"));
}

QStringList TestConnectDialog::listTexts() const {
    QStringList texts;
    for (int row = 0; row < entryList()->count(); ++row) {
        texts.append(entryList()->item(row)->text());
    }
    return texts;
}

// A click on the entry, as the user picks it.
void TestConnectDialog::pick(const QString& text) {
    // Exactly one item must carry this text, otherwise the click could pick the wrong entry.
    const QList<QListWidgetItem*> items = entryList()->findItems(text, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    const QRect place = entryList()->visualItemRect(items.first());
    // The click lands in the viewport at the item's centre, so the dialog reacts as it would to a
    // user's pick rather than to a selection set in code.
    QTest::mouseClick(entryList()->viewport(), Qt::LeftButton, {}, place.center());
    QVERIFY(items.first()->isSelected());
}

QByteArray TestConnectDialog::storedAddress(const QString& nickname) {
    CSettingsKey key(*settings);
    // "(absent)" marks a missing entry key. This keeps it apart from a key that exists with no
    // address, which reads back empty.
    if (!key.Open(SettingsRoot::CurrentUser, addressBookEntryKey(nickname), false)) {
        return "(absent)";
    }
    return key.ReadText(kValueIPAddress);
}

void TestConnectDialog::writeEntry(const QString& nickname, const QByteArray& address) {
    // Bypasses CAddressBook::Add, so names that Add would refuse, such as ones containing a comma,
    // can still be planted.
    CSettingsKey key(*settings);
    QVERIFY(key.Open(SettingsRoot::CurrentUser, addressBookEntryKey(nickname), true));
    QVERIFY(key.WriteText(kValueIPAddress, address));
}

void TestConnectDialog::opensWithSortedBookAndButtonsOff() {
    makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Enter an IP Address"));
    // Each entry is shown as "nickname, address" and sorted ignoring case. Dave is left out
    // because it has no address.
    QCOMPARE(listTexts(),
             (QStringList{QStringLiteral("Alice, alice.example.org"),
                          QStringLiteral("bob, 10.0.0.2"), QStringLiteral("carol, 10.0.0.3")}));
    QVERIFY(entryList()->selectedItems().isEmpty());
    QVERIFY(nicknameEdit()->text().isEmpty());
    QVERIFY(addressEdit()->text().isEmpty());
    QVERIFY(!button("connectButton")->isEnabled());
    QVERIFY(!button("addButton")->isEnabled());
    QVERIFY(!button("removeButton")->isEnabled());
    QVERIFY(button("cancelButton")->isEnabled());
    QVERIFY(button("clearButton")->isEnabled());
    // Connect is the default button, which is why Return in an edit connects.
    QVERIFY(button("connectButton")->isDefault());
}

void TestConnectDialog::buttonsFollowTheTexts_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("connectEnabled");
    QTest::addColumn<bool>("addEnabled");

    // Connect needs either text to be filled, while Add needs both.
    QTest::newRow("address only") << QString() << QStringLiteral("10.1.2.3") << true << false;
    QTest::newRow("nickname only") << QStringLiteral("Ann") << QString() << true << false;
    QTest::newRow("both") << QStringLiteral("Ann") << QStringLiteral("10.1.2.3") << true << true;
    // The enabling rule looks at the texts as typed, blanks included.
    QTest::newRow("blanks") << QStringLiteral(" ") << QStringLiteral(" ") << true << true;
}

void TestConnectDialog::buttonsFollowTheTexts() {
    QFETCH(QString, nickname);
    QFETCH(QString, address);
    QFETCH(bool, connectEnabled);
    QFETCH(bool, addEnabled);

    makeDialog();
    QTest::keyClicks(nicknameEdit(), nickname);
    QTest::keyClicks(addressEdit(), address);
    QCOMPARE(button("connectButton")->isEnabled(), connectEnabled);
    QCOMPARE(button("addButton")->isEnabled(), addEnabled);
    QVERIFY(!button("removeButton")->isEnabled());

    // Erasing everything typed turns both off again.
    nicknameEdit()->setFocus();
    // After keyClicks the cursor sits at the end of each text, so one Backspace per typed
    // character empties it.
    for (qsizetype i = 0; i < nickname.size(); ++i) {
        QTest::keyClick(nicknameEdit(), Qt::Key_Backspace);
    }
    addressEdit()->setFocus();
    for (qsizetype i = 0; i < address.size(); ++i) {
        QTest::keyClick(addressEdit(), Qt::Key_Backspace);
    }
    QVERIFY(!button("connectButton")->isEnabled());
    QVERIFY(!button("addButton")->isEnabled());
}

void TestConnectDialog::clearEmptiesBothTexts() {
    makeDialog();
    QTest::keyClicks(nicknameEdit(), QStringLiteral("Ann"));
    QTest::keyClicks(addressEdit(), QStringLiteral("10.1.2.3"));
    QTest::mouseClick(button("clearButton"), Qt::LeftButton);
    QVERIFY(nicknameEdit()->text().isEmpty());
    QVERIFY(addressEdit()->text().isEmpty());
    QVERIFY(!button("connectButton")->isEnabled());
    QVERIFY(!button("addButton")->isEnabled());
    // Clear only empties the texts and turns the buttons off; it does not close the dialog.
    QVERIFY(dialog->isVisible());
}

void TestConnectDialog::pickingAnEntryFillsTheTexts() {
    makeDialog();
    pick(QStringLiteral("bob, 10.0.0.2"));
    QCOMPARE(nicknameEdit()->text(), QStringLiteral("bob"));
    QCOMPARE(addressEdit()->text(), QStringLiteral("10.0.0.2"));
    // Right after a pick, Connect and Remove are on and Add stays off, even though both texts are
    // filled.
    QVERIFY(button("connectButton")->isEnabled());
    QVERIFY(button("removeButton")->isEnabled());
    QVERIFY(!button("addButton")->isEnabled());
    // Editing a picked entry's text makes it addable again.
    QTest::keyClicks(nicknameEdit(), QStringLiteral("2"));
    QVERIFY(button("addButton")->isEnabled());
    QVERIFY(boxes.isEmpty());
}

void TestConnectDialog::doubleClickConnectsToTheEntry() {
    makeDialog();
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    // Row 0 is Alice because the list is sorted ignoring case.
    QListWidgetItem* item = entryList()->item(0);
    const QPoint centre = entryList()->visualItemRect(item).center();
    // The single click selects the item before the double click arrives.
    QTest::mouseClick(entryList()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(entryList()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->address(), QStringLiteral("alice.example.org"));
    QCOMPARE(dialog->nickname(), QStringLiteral("Alice"));
}

void TestConnectDialog::connecting_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("resultAddress");
    QTest::addColumn<QString>("resultNickname");
    QTest::addColumn<Boxes>("expectedBoxes");

    // Connect with only an address accepts the dialog and leaves nickname() empty.
    QTest::newRow("address only") << QString() << QStringLiteral("10.1.2.3") << true
                                  << QStringLiteral("10.1.2.3") << QString() << Boxes{};
    // Spaces and tabs are trimmed from both texts before they are returned.
    QTest::newRow("both, trimmed")
        << QStringLiteral(" \tAnn ") << QStringLiteral("  host.example.org\t") << true
        << QStringLiteral("host.example.org") << QStringLiteral("Ann") << Boxes{};
    // A typed address wins over the book.
    QTest::newRow("book nickname with address")
        << QStringLiteral("bob") << QStringLiteral("10.9.9.9") << true << QStringLiteral("10.9.9.9")
        << QStringLiteral("bob") << Boxes{};
    QTest::newRow("nickname from book")
        << QStringLiteral("bob") << QString() << true << QStringLiteral("10.0.0.2")
        << QStringLiteral("bob") << Boxes{};
    // The book lookup ignores case, but nickname() returns the typed text trimmed, so it is BOB
    // rather than the stored bob.
    QTest::newRow("nickname from book, other case")
        << QStringLiteral(" BOB ") << QString() << true << QStringLiteral("10.0.0.2")
        << QStringLiteral("BOB") << Boxes{};
    // An address made only of blanks trims to empty, so the nickname is looked up in the book
    // instead.
    QTest::newRow("blank address counts as none")
        << QStringLiteral("carol") << QStringLiteral(" \t ") << true << QStringLiteral("10.0.0.3")
        << QStringLiteral("carol") << Boxes{};
    // The dialog stays open and shows the not-found box.
    QTest::newRow("nickname not in book") << QStringLiteral("Zed") << QString() << false
                                          << QString() << QString() << Boxes{kNotFoundBox};
    // Dave has a key but no address value, which gives the no-address box rather than the
    // not-found box.
    QTest::newRow("entry without address") << QStringLiteral("Dave") << QString() << false
                                           << QString() << QString() << Boxes{kNoAddressBox};
    // With both texts blank, Connect is enabled because blanks count, yet the click neither
    // accepts the dialog nor shows any box.
    QTest::newRow("only blanks") << QStringLiteral("  ") << QStringLiteral("\t") << false
                                 << QString() << QString() << Boxes{};
}

void TestConnectDialog::connecting() {
    QFETCH(QString, nickname);
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QFETCH(QString, resultAddress);
    QFETCH(QString, resultNickname);
    QFETCH(Boxes, expectedBoxes);

    makeDialog();
    // setText is used instead of typed keys, so tabs and spaces reach the edits exactly as given.
    nicknameEdit()->setText(nickname);
    addressEdit()->setText(address);
    QTest::mouseClick(button("connectButton"), Qt::LeftButton);
    QCOMPARE(boxes, expectedBoxes);
    // Accepting hides the dialog, so its visibility shows whether Connect went through.
    QCOMPARE(dialog->isVisible(), !accepted);
    if (accepted) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->address(), resultAddress);
        QCOMPARE(dialog->nickname(), resultNickname);
    } else {
        // A refusal leaves the texts as they were.
        QCOMPARE(nicknameEdit()->text(), nickname);
        QCOMPARE(addressEdit()->text(), address);
    }
}

void TestConnectDialog::enterConnectsAndEscapeCancels() {
    makeDialog();
    // Enter does nothing while Connect is off.
    QTest::keyClick(addressEdit(), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QTest::keyClicks(addressEdit(), QStringLiteral("10.1.2.3"));
    QTest::keyClick(addressEdit(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->address(), QStringLiteral("10.1.2.3"));

    // A second dialog replaces the first, giving Escape a fresh dialog to reject.
    makeDialog();
    QTest::keyClicks(addressEdit(), QStringLiteral("10.1.2.3"));
    QTest::keyClick(addressEdit(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // A rejected dialog reports no address, even though one was typed.
    QVERIFY(dialog->address().isEmpty());
}

void TestConnectDialog::add_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Boxes>("expectedBoxes");
    QTest::addColumn<QString>("addedText");

    QTest::newRow("new") << QStringLiteral("Ann") << QStringLiteral("10.1.2.3") << Boxes{}
                         << QStringLiteral("Ann, 10.1.2.3");
    QTest::newRow("comma in nickname")
        << QStringLiteral("A,nn") << QStringLiteral("10.1.2.3") << Boxes{kCommaBox} << QString();
    QTest::newRow("comma in address")
        << QStringLiteral("Ann") << QStringLiteral("10,1") << Boxes{kCommaBox} << QString();
    QTest::newRow("backslash in nickname") << QStringLiteral("A\\nn") << QStringLiteral("10.1.2.3")
                                           << Boxes{kBackslashBox} << QString();
    // Duplicates are refused while ignoring case, including dave, whose key exists without an
    // address and so is not listed.
    QTest::newRow("existing") << QStringLiteral("bob") << QStringLiteral("10.9.9.9")
                              << Boxes{kExistsBox} << QString();
    QTest::newRow("existing, other case")
        << QStringLiteral("BoB") << QStringLiteral("10.9.9.9") << Boxes{kExistsBox} << QString();
    QTest::newRow("existing without address")
        << QStringLiteral("dave") << QStringLiteral("10.9.9.9") << Boxes{kExistsBox} << QString();
}

void TestConnectDialog::add() {
    QFETCH(QString, nickname);
    QFETCH(QString, address);
    QFETCH(Boxes, expectedBoxes);
    QFETCH(QString, addedText);

    makeDialog();
    const QStringList before = listTexts();
    QTest::keyClicks(nicknameEdit(), nickname);
    QTest::keyClicks(addressEdit(), address);
    // Every row fills both texts, so Add is enabled and the click reaches the validation.
    QVERIFY(button("addButton")->isEnabled());
    QTest::mouseClick(button("addButton"), Qt::LeftButton);

    QCOMPARE(boxes, expectedBoxes);
    // The texts stay as typed whether the Add succeeds or is refused.
    QCOMPARE(nicknameEdit()->text(), nickname);
    QCOMPARE(addressEdit()->text(), address);
    QVERIFY(dialog->isVisible());
    QStringList expected = before;
    if (!addedText.isEmpty()) {
        expected.append(addedText);
        // The dialog is expected to insert the new entry in the same case-insensitive order.
        expected.sort(Qt::CaseInsensitive);
        // The stored address is the typed text as single-byte characters.
        QCOMPARE(storedAddress(nickname), address.toLatin1());
    }
    QCOMPARE(listTexts(), expected);
    // Nothing already in the book changed.
    QCOMPARE(storedAddress(QStringLiteral("bob")), QByteArray("10.0.0.2"));
    // Dave keeps its key and still has no address value.
    QCOMPARE(storedAddress(QStringLiteral("Dave")), QByteArray());
}

void TestConnectDialog::addSelectsTheNewEntryWithoutPickingIt() {
    makeDialog();
    QTest::keyClicks(nicknameEdit(), QStringLiteral("Ann"));
    QTest::keyClicks(addressEdit(), QStringLiteral("10.1.2.3"));
    QTest::mouseClick(button("addButton"), Qt::LeftButton);

    const QList<QListWidgetItem*> selected = entryList()->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(), QStringLiteral("Ann, 10.1.2.3"));
    // Index 1 puts Ann between Alice and bob.
    QCOMPARE(listTexts().indexOf(QStringLiteral("Ann, 10.1.2.3")), 1);
    // The buttons were not updated: Add stays on, Remove stays off.
    QVERIFY(button("addButton")->isEnabled());
    QVERIFY(!button("removeButton")->isEnabled());

    // A second Add of the same pair is refused; the book keeps one entry.
    QTest::mouseClick(button("addButton"), Qt::LeftButton);
    QCOMPARE(boxes, Boxes{kExistsBox});
    QCOMPARE(listTexts().count(QStringLiteral("Ann, 10.1.2.3")), 1);
}

void TestConnectDialog::removeDeletesOnlyThePickedEntry() {
    makeDialog();
    pick(QStringLiteral("bob, 10.0.0.2"));
    QTest::mouseClick(button("removeButton"), Qt::LeftButton);

    QCOMPARE(listTexts(), (QStringList{QStringLiteral("Alice, alice.example.org"),
                                       QStringLiteral("carol, 10.0.0.3")}));
    // The removal reaches the store at once: the bob key is gone, not just emptied.
    QCOMPARE(storedAddress(QStringLiteral("bob")), QByteArray("(absent)"));
    QCOMPARE(storedAddress(QStringLiteral("carol")), QByteArray("10.0.0.3"));
    // The selection is cleared, but the texts keep the removed entry's values.
    QVERIFY(entryList()->selectedItems().isEmpty());
    QCOMPARE(nicknameEdit()->text(), QStringLiteral("bob"));
    QCOMPARE(addressEdit()->text(), QStringLiteral("10.0.0.2"));

    // With nothing selected Remove does nothing.
    QTest::mouseClick(button("removeButton"), Qt::LeftButton);
    QCOMPARE(listTexts().size(), 2);
    QVERIFY(boxes.isEmpty());

    // The removal is kept even though the dialog is cancelled.
    dialog->reject();
    makeDialog();
    // The fresh dialog reads the book from the store and still lists two entries.
    QCOMPARE(listTexts().size(), 2);
}

void TestConnectDialog::entryWithCommaInItsNameIsPickedAndRemovedWhole() {
    // Written by hand: "a,b" would otherwise split as nickname "a" and address "b, x".
    writeEntry(QStringLiteral("a,b"), "x");
    // An entry named "a" exists, so a removal that split the list text at its first comma would
    // delete this entry instead.
    writeEntry(QStringLiteral("a"), "10.0.0.1");
    makeDialog();
    pick(QStringLiteral("a,b, x"));
    // The pick fills the texts from the stored nickname, not from the list text split at a comma.
    QCOMPARE(nicknameEdit()->text(), QStringLiteral("a,b"));
    QCOMPARE(addressEdit()->text(), QStringLiteral("x"));

    QTest::mouseClick(button("removeButton"), Qt::LeftButton);
    QCOMPARE(storedAddress(QStringLiteral("a,b")), QByteArray("(absent)"));
    QCOMPARE(storedAddress(QStringLiteral("a")), QByteArray("10.0.0.1"));
    QVERIFY(listTexts().contains(QStringLiteral("a, 10.0.0.1")));
    QVERIFY(!listTexts().contains(QStringLiteral("a,b, x")));
}

void TestConnectDialog::textsOutsideSingleByteTextAreRefused() {
    makeDialog();
    // A character with no single-byte form is dropped while it is typed, and the characters around
    // it are kept.
    TypeText(nicknameEdit(), QStringLiteral("Zoë€"));
    QCOMPARE(nicknameEdit()->text(), QStringLiteral("Zoë"));
    TypeText(addressEdit(), QStringLiteral("h\u4e2dost"));
    QCOMPARE(addressEdit()->text(), QStringLiteral("host"));
    // A paste holding such a character is refused whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("x€"));
    addressEdit()->paste();
    QCOMPARE(addressEdit()->text(), QStringLiteral("host"));
    // Add works with the filtered texts, and the value stored under Zoë is the single-byte
    // address.
    QTest::mouseClick(button("addButton"), Qt::LeftButton);
    QCOMPARE(storedAddress(QStringLiteral("Zoë")), QByteArray("host"));
    QVERIFY(listTexts().contains(QStringLiteral("Zoë, host")));
}

QTEST_MAIN(TestConnectDialog)
#include "tst_connectdialog.moc"
