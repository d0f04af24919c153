// Every command of the menus, accelerators and toolbar, as a user reaches it: present in the menu
// bar that is showing, enabled and checked as its rule says, and carried out through its QAction
// or its accelerator keys. This table is the one place where enabling rules are tested.

#include "KivCopy.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "widgets/CMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// The situations a user meets the commands in, each named by one letter in the table:
//   N  no child window (the Local Broadcast Window was closed)
//   L  the Local Broadcast Window alone, as Kiv starts
//   R  a Remote Chat Window active, beside the Local Broadcast Window
//   D  a new Document window active, nothing selected, nothing on the clipboard
//   S  a Document window with typed text, all of it selected, text on the clipboard
//   F  Kiv started with a file: one Document window, no Local Broadcast Window, no local address
//   W  a whois window active (its server refused), beside the Local Broadcast Window, text on
//      the clipboard
const char kAllScenes[] = "NLRDSFW";
const char kWithChild[] = "LRDSFW";

const char* const kAddress = "127.0.0.81";
const QString kNobodyAddress = QStringLiteral("127.0.0.82");

struct Row {
    int command;
    const char* menu; // the menu it sits in, "" for none
    QList<QKeySequence> keys;
    const char* enabledIn;
    const char* checkedIn = "";
    bool onlyWithChild = false; // absent from the menu bar shown while no child window is open
};

QList<Row> table() {
    using QKS = QKeySequence;
    using namespace Command;
    const char* none = "";
    return {
        {LocalBroadcastWindow, "&File", {QKS(Qt::CTRL | Qt::Key_L)}, "NF"},
        {RemoteChatWindow, "&File", {QKS(Qt::CTRL | Qt::Key_R)}, "LRDSW"},
        {FileNew, "&File", {QKS(Qt::CTRL | Qt::Key_N)}, kAllScenes},
        {FileOpen, "&File", {QKS(Qt::CTRL | Qt::Key_O)}, kAllScenes},
        {FileClose, "&File", {}, kWithChild, none, true},
        {FileSave, "&File", {QKS(Qt::CTRL | Qt::Key_S)}, kWithChild, none, true},
        {FileSaveAs, "&File", {}, kWithChild, none, true},
        {Send, "&File", {}, none},
        {FingerWindow, "&File", {QKS(Qt::CTRL | Qt::Key_F)}, kAllScenes},
        {WhoisWindow, "&File", {QKS(Qt::CTRL | Qt::Key_W)}, kAllScenes},
        {Print, "&File", {QKS(Qt::CTRL | Qt::Key_P)}, kWithChild, none, true},
        {PrintPreview, "&File", {}, kWithChild, none, true},
        {PrintSetup, "&File", {}, kAllScenes},
        {RecentFile1, "&File", {}, "F"}, // with no recent file, a greyed "Recent File"
        {AppExit, "&File", {}, kAllScenes},
        {Undo,
         "&Edit",
         {QKS(Qt::CTRL | Qt::Key_Z), QKS(Qt::ALT | Qt::Key_Backspace)},
         "S",
         none,
         true},
        {Cut,
         "&Edit",
         {QKS(Qt::CTRL | Qt::Key_X), QKS(Qt::SHIFT | Qt::Key_Delete)},
         "S",
         none,
         true},
        {Copy,
         "&Edit",
         {QKS(Qt::CTRL | Qt::Key_C), QKS(Qt::CTRL | Qt::Key_Insert)},
         "S",
         none,
         true},
        {Paste,
         "&Edit",
         {QKS(Qt::CTRL | Qt::Key_V), QKS(Qt::SHIFT | Qt::Key_Insert)},
         "S",
         none,
         true},
        {Delete, "&Edit", {}, "S", none, true},
        {CopyLocalIp, "&Edit", {QKS(Qt::CTRL | Qt::Key_I)}, "NLRDSW", none, true},
        {Empty, "&Edit", {}, "L", none, true},
        {Snapshot, "&Edit", {}, kWithChild, none, true},
        {AnsweringMachine, "&Options", {}, kAllScenes},
        {AreYouStillThere, "&Options", {}, "LR"},
        {LocalUserName, "&Options", {}, kAllScenes},
        {DownloadPath, "&Options", {}, kAllScenes},
        {Sounds, "&Options", {}, kAllScenes},
        {SaveFontColorTabSettings, "&Options", {}, kWithChild},
        {ForgetAllSettings, "&Options", {}, kAllScenes},
        {ViewToolbar, "&View", {}, kAllScenes, kAllScenes},
        {ViewStatusBar, "&View", {}, kAllScenes, kAllScenes},
        {SetFont, "&View", {}, kWithChild},
        {SetBackgroundColor, "&View", {}, kWithChild},
        {SetTabStops, "&View", {}, kWithChild},
        {WordWrap, "&View", {}, "DSF"},
        {AutoTile, "&Window", {}, kAllScenes, kAllScenes, true},
        {TileHorizontal, "&Window", {}, kAllScenes, none, true},
        {TileVertical, "&Window", {}, kAllScenes, none, true},
        {Cascade, "&Window", {}, kAllScenes, none, true},
        {ArrangeIcons, "&Window", {}, kAllScenes, none, true},
        {CloseAllRemoteWindows, "&Window", {}, kAllScenes, none, true},
        {CloseAllDocumentWindows, "&Window", {}, kAllScenes, none, true},
        {CloseAllWindows, "&Window", {}, kAllScenes, none, true},
        {AppAbout, "&Help", {}, kAllScenes},
        {NextPane, "", {QKS(Qt::Key_F6)}, kAllScenes},
        {PreviousPane, "", {QKS(Qt::SHIFT | Qt::Key_F6)}, kAllScenes},
    };
}

// The title of the menu in the menu bar that shows the command's item, or "" when none does.
QString menuOf(CMainFrame* frame, int command) {
    for (QAction* top : frame->menuBar()->actions()) {
        const QMenu* menu = top->menu();
        for (QAction* item : menu ? menu->actions() : QList<QAction*>()) {
            if (item->isVisible() && item->data().toInt() == command && !item->isSeparator())
                return top->text();
        }
    }
    return QString();
}

// Dialogs that a command opens modally are answered with Cancel as soon as they show.
void cancelModalDialogsAsTheyOpen(QObject* context) {
    auto* closer = new QTimer(context);
    QObject::connect(closer, &QTimer::timeout, closer, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer->start(0);
}

} // namespace

Q_DECLARE_METATYPE(QList<QKeySequence>)

class CommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CMessageBox::SetAnswerer([](const CMessageBox::Request& request) {
            return request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
    }

    void everyCommand_data();
    void everyCommand();

private:
    std::unique_ptr<KivCopy> start(char scene);
};

void CommandsTest::everyCommand_data() {
    QTest::addColumn<char>("scene");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    for (const char* scene = kAllScenes; *scene; ++scene) {
        for (const Row& row : table()) {
            const bool shown = *scene != 'N' || !row.onlyWithChild;
            QTest::addRow("%c %d", *scene, row.command)
                << *scene << row.command << (shown ? QString::fromLatin1(row.menu) : QString())
                << row.keys << (std::strchr(row.enabledIn, *scene) != nullptr)
                << (std::strchr(row.checkedIn, *scene) != nullptr);
        }
    }
}

void CommandsTest::everyCommand() {
    QFETCH(char, scene);
    QFETCH(int, command);
    QFETCH(QString, menu);
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    // Each way of reaching the command starts from the scene afresh: its item when it has no
    // keys, otherwise each of its keys, sent wherever the focus is.
    const int ways = keys.isEmpty() ? 1 : int(keys.size());
    for (int way = 0; way < ways; ++way) {
        const std::unique_ptr<KivCopy> kiv = start(scene);
        QVERIFY(kiv);
        CMainFrame* frame = kiv->app->mainFrame();
        // What a user sees on opening a menu.
        Q_EMIT frame->menuBar()->actions().constFirst()->menu()->aboutToShow();

        QAction* action = frame->action(command);
        QVERIFY(action);
        QCOMPARE(menuOf(frame, command), menu);
        QCOMPARE(action->isEnabled(), enabled);
        QCOMPARE(action->isCheckable() && action->isChecked(), checked);
        QCOMPARE(action->shortcuts(), keys);

        const int windowsBefore = kiv->app->windowCount();
        QSignalSpy run(frame, &CMainFrame::commandRun);
        cancelModalDialogsAsTheyOpen(frame);
        if (keys.isEmpty()) {
            action->trigger();
        } else {
            QWidget* focus = QApplication::focusWidget();
            QTest::keySequence(focus ? focus : frame, keys[way]);
        }
        QCOMPARE(run.count(), enabled ? 1 : 0);
        if (enabled)
            QCOMPARE(run.constFirst().value(0).toInt(), command);
        else // nothing else takes the key either
            QCOMPARE(kiv->app->windowCount(), windowsBefore);
    }
}

std::unique_ptr<KivCopy> CommandsTest::start(char scene) {
    KivDurations durations;
    durations.splash = 1ms;
    auto kiv = std::make_unique<KivCopy>(kAddress, durations);
    CKivApp& app = *kiv->app;
    app.setConnectQuestion([](QString&, QString&) { return false; });
    app.setOpenFileQuestion([] { return QString(); });
    QGuiApplication::clipboard()->clear();

    QStringList arguments;
    if (scene == 'F') {
        const QString path = kiv->folder.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("notes\n") != 6)
            return nullptr;
        arguments << path;
    }
    if (!app.InitInstance(arguments)) {
        qWarning("Kiv did not start");
        return nullptr;
    }
    CMainFrame* frame = app.mainFrame();
    // The splash takes the activation as it shows; the user then clicks into the main window.
    auto activate = [frame] {
        return QTest::qWaitFor([frame] {
            QApplication::setActiveWindow(frame);
            return frame->isActiveWindow();
        });
    };
    if (!activate())
        return nullptr;
    if (scene != 'F' && !QTest::qWaitFor([&app] { return app.localAddressKnown(); })) {
        qWarning("the local address was not found");
        return nullptr;
    }

    switch (scene) {
    case 'N':
        app.CloseWindowsOfKind(-1);
        if (!QTest::qWaitFor([&app] { return app.windowCount() == 0; }))
            return nullptr;
        break;
    case 'R':
        app.setConnectQuestion([](QString& address, QString& nickname) {
            address = kNobodyAddress;
            nickname = QStringLiteral("Nobody");
            return true;
        });
        app.OnCommand(Command::RemoteChatWindow);
        app.setConnectQuestion([](QString&, QString&) { return false; });
        break;
    case 'D':
    case 'S':
        app.OnCommand(Command::FileNew);
        break;
    case 'W':
        app.setLookupQuestion([](WindowKind, LookupAddress& address) {
            address = *LookupAddress::parse(QStringLiteral("example.com"), kNobodyAddress);
            return true;
        });
        app.OnCommand(Command::WhoisWindow);
        app.setLookupQuestion([](WindowKind, LookupAddress&) { return false; });
        break;
    default:
        break;
    }
    CKivView* newest = app.lastCreatedView();
    if (newest) {
        newest->setFocus();
        if (!QTest::qWaitFor([&app, newest] { return app.activeView() == newest; }))
            return nullptr;
    }
    if (scene == 'W')
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard text"));
    if (scene == 'S') {
        QTest::keyClicks(newest, QStringLiteral("typed text"));
        newest->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard text"));
    }
    // Closing windows can move the activation elsewhere.
    if (!activate())
        return nullptr;
    frame->updateCommandStates();
    return kiv;
}

QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
