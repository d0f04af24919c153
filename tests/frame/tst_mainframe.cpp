// The main window as a user meets it: files dropped on it, its caption, the Window menu's list of
// child windows, the splash going at the first click, socket errors that never pile up, and its
// placement restored with the child windows arranged to it.

#include "KivCopy.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "frame/CSplashDialog.h"
#include "net/SocketEvents.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"
#include "widgets/CMessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

// Keeps requesting activation until the window reports itself active. It returns false if
// QTest::qWaitFor's timeout passes first, so callers wrap it in QVERIFY.
bool activate(QWidget* window) {
    return QTest::qWaitFor([window] {
        QApplication::setActiveWindow(window);
        return window->isActiveWindow();
    });
}

// Returns only visible message boxes among the top-level widgets; hidden ones that still exist are
// left out.
QList<QMessageBox*> openMessageBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// Matches the menu text exactly, ampersand included, and returns null if that text changes.
QMenu* windowMenu(CMainFrame* frame) {
    for (QAction* top : frame->menuBar()->actions()) {
        if (top->text() == QLatin1String("&Window"))
            return top->menu();
    }
    return nullptr;
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends QStandardPaths locations to test folders, so settings these tests write stay
    // out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts with an empty answerer, so the one that retryQuestionBelongsToTheMainWindow
    // installs does not reach other tests.
    void init() { CMessageBox::SetAnswerer({}); }
    void cleanup() {
        CMessageBox::SetAnswerer({});
        // Boxes left open are deleted so that the next test's openMessageBoxes count starts from
        // zero.
        for (QMessageBox* box : openMessageBoxes())
            delete box;
    }

    void droppedFileOpensAsDocument();
    void captionFollowsTheActiveWindow();
    void windowMenuListsTheChildWindows();
    void splashClosesAtTheFirstClickIntoTheMainWindow();
    void cascadeOverlapsWithEveryTitleInView();
    void socketErrorsNeverPileUp();
    void restoredPlacementRearrangesTheChildWindows();
    void retryQuestionBelongsToTheMainWindow();
    void keyTextsBesideDeleteAndEmptyAreNotAccelerators();
    void closedLocalWindowReopensByItsKey();
};

void MainFrameTest::droppedFileOpensAsDocument() {
    // Each KivCopy here gets its own address, so copies from neighbouring tests do not share
    // sockets.
    KivCopy kiv("127.0.0.121");
    QVERIFY(kiv.app->InitInstance({}));
    const QString path = kiv.folder.filePath(QStringLiteral("dropped.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("dropped text");
    file.close();

    // Dropped over the Local Broadcast Window: the window leaves files to the main window.
    QWidget* target = kiv.app->localView()->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    // The enter event must be accepted, or a real drag would never deliver the move and drop that
    // follow. The full sequence is sent in that order.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);

    // Two windows means the Local Broadcast Window plus the one document the drop opened.
    QCOMPARE(kiv.app->windowCount(), 2);
    CKivView* document = kiv.app->lastCreatedView();
    QCOMPARE(document->kind(), WindowKind::Document);
    QCOMPARE(document->title(), QStringLiteral("dropped.txt"));
    QCOMPARE(document->toPlainText(), QStringLiteral("dropped text"));
    QVERIFY(kiv.app->localView()->toPlainText().isEmpty()); // nothing was typed as text
}

void MainFrameTest::captionFollowsTheActiveWindow() {
    KivCopy kiv("127.0.0.122");
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    QVERIFY(activate(frame));
    // QTRY is needed because the caption changes only after activation events have been processed.
    QTRY_COMPARE(frame->windowTitle(),
                 QStringLiteral("Kiv - Local Broadcast Window (127.0.0.122)"));
    CKivView* document = kiv.app->NewDocument();
    document->kivDocument().setTitle(QStringLiteral("notes.txt"));
    QTRY_COMPARE(frame->windowTitle(), QStringLiteral("Kiv - notes.txt"));
    // Once this call leaves no child window active, the caption drops its window part.
    kiv.app->CloseWindowsOfKind(-1);
    QTRY_COMPARE(frame->windowTitle(), QStringLiteral("Kiv"));
}

void MainFrameTest::windowMenuListsTheChildWindows() {
    KivCopy kiv("127.0.0.123");
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    QVERIFY(activate(frame));
    // The local window's title includes its address, and list[0] is compared against that full
    // title, so the test waits until the address is known.
    QTRY_VERIFY(kiv.app->localAddressKnown());
    QList<CKivView*> documents;
    // Nine documents plus the local window make ten child windows, one more than the numbered
    // entries can hold.
    for (int i = 0; i < 9; ++i) {
        documents.append(kiv.app->NewDocument());
        documents.last()->kivDocument().setTitle(QStringLiteral("notes%1.txt").arg(i));
    }
    QMenu* menu = windowMenu(frame);
    QVERIFY(menu);
    // Emitting aboutToShow rebuilds the list the way opening the menu would, without putting the
    // menu on screen.
    Q_EMIT menu->aboutToShow();

    // Nine numbered entries in the order the windows opened; the tenth is one choice away.
    QList<QAction*> list = frame->windowListActions();
    // Ten actions: nine numbered windows and "More Windows...". documents[8], the tenth window,
    // has no entry of its own.
    QCOMPARE(list.size(), 10);
    QCOMPARE(list[0]->text(), QStringLiteral("&1 Local Broadcast Window (127.0.0.123)"));
    QCOMPARE(list[1]->text(), QStringLiteral("&2 ") + documents[0]->title());
    // Entry 9 is the ninth window opened, which is documents[7].
    QCOMPARE(list[8]->text(), QStringLiteral("&9 ") + documents[7]->title());
    QCOMPARE(list[9]->text(), QStringLiteral("&More Windows..."));
    for (QAction* entry : list)
        QVERIFY(menu->actions().contains(entry));
    QVERIFY(!list[8]->isChecked()); // the newest window, the tenth, is the active one

    list[1]->trigger();
    // Triggering the entry activates its sub-window; QTRY waits for the activation to happen.
    QTRY_COMPARE(frame->mdiArea()->currentSubWindow()->widget(), documents[0]);
    QCOMPARE(kiv.app->activeView(), documents[0]); // its commands are the ones offered now
    Q_EMIT menu->aboutToShow();
    // The list is fetched again after the rebuild instead of reusing the old action pointers.
    list = frame->windowListActions();
    QVERIFY(list[1]->isChecked());
    // Exactly one entry is checked, the one for the active window.
    QCOMPARE(std::count_if(list.begin(), list.end(), [](QAction* a) { return a->isChecked(); }), 1);
}

void MainFrameTest::splashClosesAtTheFirstClickIntoTheMainWindow() {
    KivDurations durations;
    // An hour-long splash cannot time out during the test, so only the click can close it.
    durations.splash = std::chrono::hours(1);
    KivCopy kiv("127.0.0.124", durations);
    QVERIFY(kiv.app->InitInstance({}));
    auto* splash = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<CSplashDialog*>(widget))
                return found;
        }
        return static_cast<CSplashDialog*>(nullptr);
    }();
    QVERIFY(splash);
    // The QPointer goes null when the splash is deleted, so the check below proves destruction,
    // not just hiding.
    QPointer<CSplashDialog> watched(splash);
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    // The click lands in the Local Broadcast Window, whatever the window system says of
    // activation; it reaches the window as any click does.
    QWidget* clicked = kiv.app->localView()->viewport();
    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
    QTRY_VERIFY(watched.isNull());
}

void MainFrameTest::cascadeOverlapsWithEveryTitleInView() {
    KivCopy kiv("127.0.0.129");
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    for (int i = 0; i < 3; ++i)
        kiv.app->NewDocument();
    // Cascades the local window and the three documents, four sub-windows in all.
    frame->action(Command::Cascade)->trigger();

    const QRect space = frame->mdiArea()->viewport()->rect();
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    QCOMPARE(windows.size(), 4);
    // The step is taken from the first two windows. For example, with a step of 30 the fourth
    // window sits at (90, 90).
    const int step = windows[1]->geometry().top() - windows[0]->geometry().top();
    QVERIFY(step > 0);
    for (int i = 0; i < windows.size(); ++i) {
        const QRect geometry = windows[i]->geometry();
        // Window i sits at (step*i, step*i), starting at the viewport origin.
        QCOMPARE(geometry.topLeft(), QPoint(step * i, step * i));
        QCOMPARE(geometry.size(), windows[0]->size());
        QVERIFY(space.contains(geometry));
    }
    // As large as the space allows: the last window reaches the far corner.
    QCOMPARE(windows.last()->geometry().bottomRight(), space.bottomRight());
    QCOMPARE(windows.last(), frame->mdiArea()->currentSubWindow()); // the active one on top
}

void MainFrameTest::socketErrorsNeverPileUp() {
    KivCopy kiv("127.0.0.125");
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    // Fifty errors are queued, on sockets 1 to 50, before the event loop handles any of them.
    for (int socket = 1; socket <= 50; ++socket)
        PostRegisteredMessage(frame, ORV_SM_ERROR, 10054, socket);
    // The first error opens the box, and the other 49 arrive while it is open. The message text
    // shows the latest error and counts those 49.
    QTRY_COMPARE(frame->messageText(),
                 QStringLiteral("Winsock Error 10054 on socket 50 (49 socket errors while a "
                                "message box was open)"));
    // One box, not modal: the window stays usable while it is up.
    const QList<QMessageBox*> boxes = openMessageBoxes();
    QCOMPARE(boxes.size(), 1);
    // The box keeps the text of the first error; later errors do not rewrite it.
    QCOMPARE(boxes[0]->text(), QStringLiteral("Winsock Error 10054 on socket 1"));
    QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Kiv Socket Error"));
    QCOMPARE(boxes[0]->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // After OK is clicked, a new error must open a fresh box, so the counting does not block later
    // boxes.
    boxes[0]->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(openMessageBoxes().isEmpty());
    PostRegisteredMessage(frame, ORV_SM_ERROR, 10061, 51);
    QTRY_COMPARE(openMessageBoxes().size(), 1);
    QCOMPARE(openMessageBoxes().constFirst()->text(),
             QStringLiteral("Winsock Error 10061 on socket 51"));
}

void MainFrameTest::restoredPlacementRearrangesTheChildWindows() {
    KivCopy kiv("127.0.0.126");
    CSettingsKey key(kiv.store);
    QVERIFY(key.Open(SettingsRoot::CurrentUser, kWindowKey, true));
    // The saved corners are written before InitInstance reads them: X1 40 to X2 1240 gives a width
    // of 1200.
    for (const auto& [name, value] : {std::pair{kValueX1, 40}, std::pair{kValueY1, 30},
                                      std::pair{kValueX2, 1240}, std::pair{kValueY2, 930}})
        key.WriteNumber(name, value);
    key.Close();
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    QVERIFY(activate(frame));
    // The frame width matches X2 - X1, so the stored values are checked against the outer frame
    // edges.
    QTRY_COMPARE(frame->frameGeometry().width(), 1200);
    // With Auto Tile on, the Local Broadcast Window fills the larger space again.
    QMdiSubWindow* local = frame->mdiArea()->subWindowList().constFirst();
    // QTRY waits for the rearrangement that follows the resize.
    QTRY_COMPARE(local->geometry(), frame->mdiArea()->viewport()->rect());
}

void MainFrameTest::retryQuestionBelongsToTheMainWindow() {
    KivCopy kiv("127.0.0.127");
    // A server already listening on the address and port the application needs makes its own
    // listen fail, and that failure brings up the retry question.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress(QStringLiteral("127.0.0.127")), 7001));
    QWidget* owner = nullptr;
    QString caption;
    // The answerer takes the question instead of a shown box. It records the owner and caption,
    // then answers Cancel so that InitInstance gives up and returns false.
    CMessageBox::SetAnswerer([&](const CMessageBox::Request& request) {
        owner = request.owner;
        caption = request.caption;
        return QMessageBox::Cancel;
    });
    QVERIFY(!kiv.app->InitInstance({}));
    QCOMPARE(caption, QStringLiteral("Kiv Socket Error"));
    QVERIFY(owner);
    QCOMPARE(owner, kiv.app->mainFrame());
}

void MainFrameTest::keyTextsBesideDeleteAndEmptyAreNotAccelerators() {
    KivCopy kiv("127.0.0.128");
    QVERIFY(kiv.app->InitInstance({}));
    // The text after the tab shows a key name, but the action must register no shortcut for it, so
    // Del and Esc still reach the focused widget.
    for (const auto& [command, text] :
         {std::pair{int(Command::Delete), QStringLiteral("&Delete\tDel")},
          std::pair{int(Command::Empty), QStringLiteral("&Empty\tEsc")}}) {
        QAction* action = kiv.app->mainFrame()->action(command);
        QCOMPARE(action->text(), text);
        QVERIFY(action->shortcuts().isEmpty());
    }
}

// Closing a window changes what the commands may do at once, not only when a menu is next
// opened: the key of "Local Broadcast Window" brings it back straight away.
void MainFrameTest::closedLocalWindowReopensByItsKey() {
    KivCopy kiv("127.0.0.128"); // after the test above has ended
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    QVERIFY(activate(frame));
    CKivView* document = kiv.app->NewDocument();
    QVERIFY(document);
    QAction* reopen = frame->action(Command::LocalBroadcastWindow);
    // The command is disabled while the local window is open.
    QVERIFY(!reopen->isEnabled());

    // The view's parent is the sub-window holding it, and closing that closes the Local Broadcast
    // Window.
    QWidget* localWindow = kiv.app->localView()->parentWidget();
    localWindow->close();
    // QTRY waits for the close to be processed; no menu is opened to refresh the command.
    QTRY_VERIFY(reopen->isEnabled());
    // Remote Chat Window stays disabled; only the local window's command changes.
    QVERIFY(!frame->action(Command::RemoteChatWindow)->isEnabled());
    document->setFocus();
    // Ctrl+L reaches the action only because it was enabled when the window closed.
    QTest::keySequence(document, QKeySequence(Qt::CTRL | Qt::Key_L));
    QVERIFY(kiv.app->localWindowOpen());
}

QTEST_MAIN(MainFrameTest)
#include "tst_mainframe.moc"
