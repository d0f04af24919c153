// What a screen reader finds in Kiv: every dialog has a title, and every control a user can reach
// or read (edits, buttons, check boxes, lists, progress bars) has an accessible name, from its
// own text, its label or a name given to it. The main window's toolbar and chat windows too.

#include "KivCopy.h"
#include "chat/CKivView.h"
#include "frame/CAboutDialog.h"
#include "frame/CMainFrame.h"
#include "identity/CLocalUserNameDialog.h"
#include "lookup/CFingerDialog.h"
#include "lookup/CWhoisDialog.h"
#include "net/CConnectDialog.h"
#include "net/CIncomingCallDialog.h"
#include "settings/CSettingsStore.h"
#include "sound/CSoundsDialog.h"
#include "sound/SoundEvents.h"
#include "style/CFontAndColorDialog.h"
#include "style/CSaveStyleDialog.h"
#include "style/CTabStopDialog.h"
#include "transfer/CDownloadPathDialog.h"
#include "transfer/CFileExistsDialog.h"
#include "transfer/CIncomingFileDialog.h"
#include "transfer/CTransferStatusDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Plays nothing, so CSoundEvents can be built for the Sounds dialog without any audio.
class SilentPlayer : public CSoundPlayer {
public:
    void play(const QString&) override {}
};

// Only these widget kinds are checked for a name; labels, group boxes and toolbars are not.
bool readerReaches(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QProgressBar*>(widget);
}

QString accessibleName(QWidget* widget) {
    // No accessible interface counts as no name, and trimming makes a name of spaces count as
    // missing.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// The controls of `window` that a reader reaches but cannot name.
QStringList unnamedControls(QWidget* window) {
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisibleTo judges against the window, so hidden controls are skipped even in a dialog
        // that is never shown.
        if (!widget->isVisibleTo(window) || !readerReaches(widget))
            continue;
        // The inner widgets of a combo box, and a list's headers, speak through their owner.
        if (qobject_cast<QAbstractItemView*>(widget) && qobject_cast<QComboBox*>(widget->parent()))
            continue;
        if (qobject_cast<QHeaderView*>(widget))
            continue;
        // Each miss is listed by class name and object name for the failure message.
        if (accessibleName(widget).isEmpty())
            unnamed << QStringLiteral("%1 \"%2\"")
                           .arg(QString::fromLatin1(widget->metaObject()->className()),
                                widget->objectName());
    }
    return unnamed;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps standard paths away from the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void dialogs_data();
    void dialogs();
    void mainWindowAndChatWindows();
};

using DialogMaker = std::function<std::unique_ptr<QWidget>(CSettingsStore&, CSoundEvents&)>;
// Registered so each row can carry a maker. The maker gets the store and sounds built in
// dialogs(), which are declared first and so outlive the dialog it returns.
Q_DECLARE_METATYPE(DialogMaker)

void TestAccessibility::dialogs_data() {
    QTest::addColumn<DialogMaker>("make");
    auto row = [](const char* name, DialogMaker make) { QTest::newRow(name) << make; };
    row("About", [](CSettingsStore&, CSoundEvents&) { return std::make_unique<CAboutDialog>(); });
    row("Local User Name",
        [](CSettingsStore& s, CSoundEvents&) { return std::make_unique<CLocalUserNameDialog>(s); });
    row("Connect",
        [](CSettingsStore& s, CSoundEvents&) { return std::make_unique<CConnectDialog>(s); });
    row("Incoming Call", [](CSettingsStore&, CSoundEvents&) {
        return std::make_unique<CIncomingCallDialog>(nullptr, 1min);
    });
    row("Incoming File",
        [](CSettingsStore&, CSoundEvents&) { return std::make_unique<CIncomingFileDialog>(1min); });
    row("File Already Exists", [](CSettingsStore&, CSoundEvents&) {
        return std::make_unique<CFileExistsDialog>(nullptr);
    });
    row("Download Path",
        [](CSettingsStore& s, CSoundEvents&) { return std::make_unique<CDownloadPathDialog>(s); });
    row("File Transfer Status",
        [](CSettingsStore&, CSoundEvents&) { return std::make_unique<CTransferStatusDialog>(); });
    row("Sounds", [](CSettingsStore&, CSoundEvents& sounds) {
        return std::make_unique<CSoundsDialog>(sounds);
    });
    row("Finger", [](CSettingsStore&, CSoundEvents&) { return std::make_unique<CFingerDialog>(); });
    row("Whois", [](CSettingsStore&, CSoundEvents&) {
        return std::make_unique<CWhoisDialog>(QStringLiteral("whois.iana.org"));
    });
    row("Font", [](CSettingsStore&, CSoundEvents&) {
        return std::make_unique<CFontAndColorDialog>(QFont(), QColor(Qt::black));
    });
    row("Set tab stops",
        [](CSettingsStore&, CSoundEvents&) { return std::make_unique<CTabStopDialog>(); });
    row("Save Fonts, Colors, and Tabs", [](CSettingsStore& s, CSoundEvents&) {
        return std::make_unique<CSaveStyleDialog>(s, StyleProfilePart::Local,
                                                  StyleProfile::defaults(StyleProfilePart::Local));
    });
}

void TestAccessibility::dialogs() {
    QFETCH(DialogMaker, make);
    // Each row gets a fresh settings database in its own temporary folder, removed afterwards.
    QTemporaryDir folder;
    CSettingsStore store(folder.filePath(QStringLiteral("settings.db")));
    SilentPlayer player;
    CSoundEvents sounds(store, player);
    const std::unique_ptr<QWidget> dialog = make(store, sounds);
    // A non-empty window title is the one check made on the dialog itself.
    QVERIFY(!dialog->windowTitle().isEmpty());
    const QStringList unnamed = unnamedControls(dialog.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TestAccessibility::mainWindowAndChatWindows() {
    KivCopy kiv("127.0.0.1");
    // Started with no file arguments, so the Local Broadcast Window is open and is returned as
    // localView.
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    CKivView* local = kiv.app->localView();
    QVERIFY(local);
    // The chat window is named after its title, and follows it.
    QVERIFY2(accessibleName(local).startsWith(QStringLiteral("Local Broadcast Window")),
             qPrintable(accessibleName(local)));
    // The whole main frame, chat view included, is scanned the same way as a dialog.
    const QStringList unnamed = unnamedControls(frame);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    // Toolbars are not among the kinds unnamedControls checks, so each is checked for a name here.
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        QVERIFY(!accessibleName(bar).isEmpty());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
