/*
 * Runs Kiv's main window: an MDI area of child windows with menus, a toolbar and a status bar
 * built from the command table, each command keyed by its numeric id. A command is handled here
 * when it concerns the bars or window arrangement, and otherwise passed to the host; after every
 * command, and before any menu opens, each action's enabled and checked state is asked of the
 * frame or the host, and the recent-file and window lists are rebuilt. The menu bar swaps between
 * two menu sets depending on whether any child window is open. Registered messages arriving
 * through event() carry auto-tile requests, socket errors, the local address and call set-up
 * events. The frame's position is restored from the settings store on its first activation and
 * saved on every later move, resize or state change.
 */
#include "frame/CMainFrame.h"

#include "base/CommandIds.h"
#include "base/KivMessages.h"
#include "frame/CChildFrame.h"
#include "frame/CKeyboardIndicators.h"
#include "frame/CMainFrameHost.h"
#include "net/CIncomingCallDialog.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "res/KivIcons.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"
#include "transfer/CIncomingFileDialog.h"
#include "widgets/CMessageBox.h"
#include "widgets/CommandTable.h"
#include "widgets/DroppedFiles.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

// The Window menu numbers the first nine child windows; the rest are one choice away.
constexpr int kNumberedWindows = 9;
// A child's title in the caption is cut short beyond this many characters.
constexpr int kLongestCaptionTitle = 120;

// Reads a rectangle stored with exclusive right and bottom edges and falls back per value. For
// example, a fallback of QRect(10, 20, 100, 50) has right() 109, so a missing right value reads as
// 110, and 110 - 1 gives back 109.
QRect readRect(CSettingsKey& key, const QString& left, const QString& top, const QString& right,
               const QString& bottom, const QRect& fallback) {
    // Stored as left, top, right, bottom with right and bottom just outside the window.
    const int x1 = key.ReadNumber(left, fallback.left());
    const int y1 = key.ReadNumber(top, fallback.top());
    const int x2 = key.ReadNumber(right, fallback.right() + 1);
    const int y2 = key.ReadNumber(bottom, fallback.bottom() + 1);
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

// The inverse of readRect: a rectangle at x 10 with width 100 is written as left 10 and right 110.
void writeRect(CSettingsKey& key, const QString& left, const QString& top, const QString& right,
               const QString& bottom, const QRect& rect) {
    key.WriteNumber(left, rect.left());
    key.WriteNumber(top, rect.top());
    key.WriteNumber(right, rect.right() + 1);
    key.WriteNumber(bottom, rect.bottom() + 1);
}

// A title of 130 characters with longest 120 becomes its first 117 characters plus "...", 120
// characters in all; longest must be at least 3.
QString elided(const QString& text, int longest) {
    return text.size() <= longest ? text : text.left(longest - 3) + QStringLiteral("...");
}

} // namespace

// The actions must exist before the menus and toolbar, which look them up by command id;
// switchMenus then installs the menu set used when no child window is open.
CMainFrame::CMainFrame(CMainFrameHost& frameHost, CSettingsStore& store)
    : host(frameHost), settings(store) {
    setWindowTitle(QStringLiteral("Kiv"));
    setAcceptDrops(true);
    area = new QMdiArea(this);
    area->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(area);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    switchMenus();
    connect(area, &QMdiArea::subWindowActivated, this, [this] {
        switchMenus();
        updateCaption();
        updateCommandStates();
    });
    resize(800, 600);
}

CMainFrame::~CMainFrame() {
    // The child windows go first, while this frame is still whole, and report nothing back:
    // also those that the MDI area no longer lists because they are closing.
    for (QMdiSubWindow* child : area->findChildren<QMdiSubWindow*>())
        disconnect(child, nullptr, this, nullptr);
    disconnect(area, nullptr, this, nullptr);
    // The area is deleted here rather than left to QObject's child cleanup, which would run only
    // after this destructor's body, once the members have already been destroyed.
    delete area;
    // Deletes the socket-error message box if one is still open.
    delete errorBox.data();
}

// ---- commands -------------------------------------------------------------------------------

void CMainFrame::createActions() {
    // One QAction per command in the table, stored in actions under its command id, with the id
    // also kept as the action's data.
    for (const CommandDefinition& definition : CommandTable()) {
        auto* action = new QAction(definition.text, this);
        action->setStatusTip(StatusPrompt(definition.prompt));
        action->setToolTip(ToolTip(definition));
        action->setShortcuts(definition.keys);
        action->setCheckable(definition.checkable);
        action->setData(definition.command);
        actions.insert(definition.command, action);
        // The id is copied out because the lambda must not capture the loop's reference to the
        // definition.
        const int command = definition.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        // Accelerators work whichever menu bar is showing, and for commands without an item.
        addAction(action);
    }
}

void CMainFrame::createMenus() {
    // A 0 in a command list stands for a separator, both here and in the toolbar's order.
    auto menu = [this](const QString& title, const QList<int>& commands) {
        auto* m = new QMenu(title, this);
        for (int command : commands) {
            if (command == 0)
                m->addSeparator();
            else
                m->addAction(actions.value(command));
        }
        // States are refreshed just before a menu opens, so its items reflect that moment.
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        return m;
    };
    using namespace Command;
    // The File menu shown when no child is open omits Close, Save, Save As, Print and Print
    // Preview.
    QMenu* fileWithout = menu(QStringLiteral("&File"),
                              {LocalBroadcastWindow, RemoteChatWindow, 0, FileNew, FileOpen, 0,
                               Send, 0, FingerWindow, WhoisWindow, 0, PrintSetup, 0, RecentFile1,
                               RecentFile1 + 1, RecentFile1 + 2, RecentFile4, 0, AppExit});
    QMenu* fileWith = menu(QStringLiteral("&File"), {LocalBroadcastWindow,
                                                     RemoteChatWindow,
                                                     0,
                                                     FileNew,
                                                     FileOpen,
                                                     FileClose,
                                                     FileSave,
                                                     FileSaveAs,
                                                     0,
                                                     Send,
                                                     0,
                                                     FingerWindow,
                                                     WhoisWindow,
                                                     0,
                                                     Print,
                                                     PrintPreview,
                                                     PrintSetup,
                                                     0,
                                                     RecentFile1,
                                                     RecentFile1 + 1,
                                                     RecentFile1 + 2,
                                                     RecentFile4,
                                                     0,
                                                     AppExit});
    QMenu* edit = menu(QStringLiteral("&Edit"),
                       {Undo, 0, Cut, Copy, Paste, Delete, 0, CopyLocalIp, 0, Empty, Snapshot});
    QMenu* options = menu(QStringLiteral("&Options"),
                          {AnsweringMachine, 0, AreYouStillThere, 0, LocalUserName, DownloadPath,
                           Sounds, SaveFontColorTabSettings, 0, ForgetAllSettings});
    QMenu* view = menu(QStringLiteral("&View"), {ViewToolbar, ViewStatusBar, 0, SetFont,
                                                 SetBackgroundColor, SetTabStops, 0, WordWrap});
    // Kept in a member because updateWindowList appends the open windows after the separator
    // below.
    windowMenu = menu(QStringLiteral("&Window"),
                      {AutoTile, TileHorizontal, TileVertical, Cascade, ArrangeIcons, 0,
                       CloseAllRemoteWindows, CloseAllDocumentWindows, CloseAllWindows});
    windowListSeparator = windowMenu->addSeparator();
    QMenu* help = menu(QStringLiteral("&Help"), {AppAbout});
    // Options, View and Help are the same QMenu objects in both sets; switchMenus clears the bar
    // before adding a set, so each menu appears at most once.
    menusWithoutChild = {fileWithout, options, view, help};
    menusWithChild = {fileWith, edit, options, view, windowMenu, help};
}

void CMainFrame::createToolBar() {
    toolBar = addToolBar(QStringLiteral("Toolbar"));
    toolBar->setObjectName(QStringLiteral("toolbar"));
    toolBar->setIconSize(QSize(16, 16));
    using namespace Command;
    // The toolbar's buttons in order, with 0 for a separator.
    const int order[] = {LocalBroadcastWindow,
                         RemoteChatWindow,
                         0,
                         FileNew,
                         FileOpen,
                         FileSave,
                         Print,
                         0,
                         Send,
                         0,
                         Cut,
                         Copy,
                         Paste,
                         Delete,
                         0,
                         CopyLocalIp,
                         0,
                         Empty,
                         Snapshot};
    // Icon names are taken by position in order, separators included, so this list must line up
    // with order entry for entry; a missing position gives an empty name.
    const QStringList iconNames = KivIcons::toolbarLayout();
    for (int i = 0; i < int(std::size(order)); ++i) {
        if (order[i] == 0) {
            toolBar->addSeparator();
            continue;
        }
        QAction* action = actions.value(order[i]);
        action->setIcon(KivIcons::toolbar(iconNames.value(i)));
        toolBar->addAction(action);
    }
}

void CMainFrame::createStatusBar() {
    messagePane = new QLabel(QStringLiteral("Ready"), this);
    statusBar()->addWidget(messagePane, 1);
    // Parented to the status bar, which owns it, so no pointer is kept.
    new CKeyboardIndicators(statusBar());
    // Fly-by prompts show over the message pane while a menu item or button is under the mouse.
}

// Rebuilds the menu bar only when its menus differ from the wanted set in count or order; for
// example, when the first child opens, four present menus against six wanted forces a rebuild,
// while later calls with the same set return early.
void CMainFrame::switchMenus() {
    const bool anyChild = !area->subWindowList().isEmpty();
    const QList<QMenu*>& wanted = anyChild ? menusWithChild : menusWithoutChild;
    const QList<QAction*> present = menuBar()->actions();
    bool same = present.size() == wanted.size();
    for (int i = 0; same && i < wanted.size(); ++i)
        same = present[i] == wanted[i]->menuAction();
    if (same)
        return;
    menuBar()->clear();
    for (QMenu* m : wanted)
        menuBar()->addMenu(m);
}

// The commands that the frame handles itself: the bars, and arranging the child windows.
bool CMainFrame::handlesCommand(int command) const {
    switch (command) {
    case Command::ViewToolbar:
    case Command::ViewStatusBar:
    case Command::Cascade:
    case Command::ArrangeIcons:
    case Command::NextPane:
    case Command::PreviousPane:
        return true;
    default:
        return false;
    }
}

// Only the two bar commands report a checked state; every other command the frame handles returns
// a default CommandState.
CommandState CMainFrame::frameCommandState(int command) const {
    CommandState state;
    if (command == Command::ViewToolbar)
        state.checked = toolBar->isVisible();
    else if (command == Command::ViewStatusBar)
        state.checked = statusBar()->isVisible();
    return state;
}

// commandRun is emitted before the command runs. Commands the frame does not handle go to the
// host, and the states are refreshed afterwards because any command may change what is enabled.
void CMainFrame::runCommand(int command) {
    Q_EMIT commandRun(command);
    switch (command) {
    case Command::ViewToolbar:
        toolBar->setVisible(!toolBar->isVisible());
        break;
    case Command::ViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case Command::Cascade:
        cascade();
        break;
    case Command::ArrangeIcons:
        arrangeIcons();
        break;
    case Command::NextPane:
        area->activateNextSubWindow();
        break;
    case Command::PreviousPane:
        area->activatePreviousSubWindow();
        break;
    default:
        host.OnCommand(command);
        break;
    }
    updateCommandStates();
}

void CMainFrame::updateCommandStates() {
    switchMenus();
    // Each action asks the frame when the frame handles its command and the host otherwise; only
    // checkable actions take the checked state.
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        const int command = it.key();
        const CommandState state =
            handlesCommand(command) ? frameCommandState(command) : host.commandState(command);
        it.value()->setEnabled(state.enabled);
        if (it.value()->isCheckable())
            it.value()->setChecked(state.checked);
    }
    updateRecentFileItems();
    updateWindowList();
}

// The recent files as "&1 path" items; with none, one greyed "Recent File" item.
void CMainFrame::updateRecentFileItems() {
    const QStringList files = host.recentFileNames();
    // Walks the slots from RecentFile1 to RecentFile4. For example, with two files, slots 0 and 1
    // read "&1 path" and "&2 path" and slots 2 and 3 are hidden; with no files only slot 0 shows,
    // greyed.
    for (int i = 0; Command::RecentFile1 + i <= Command::RecentFile4; ++i) {
        QAction* item = actions.value(Command::RecentFile1 + i);
        if (i < files.size()) {
            QString name = files[i];
            // Doubling '&' keeps a path such as "a&b" from turning b into a mnemonic.
            name.replace(QLatin1Char('&'), QLatin1String("&&"));
            item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
            item->setVisible(true);
            item->setEnabled(true);
        } else {
            item->setText(QStringLiteral("Recent File"));
            item->setVisible(i == 0 && files.isEmpty());
            item->setEnabled(false);
        }
    }
}

// The open child windows at the end of the Window menu, numbered in the order they were opened,
// the active one checked; beyond nine, "More Windows..." offers them all.
void CMainFrame::updateWindowList() {
    // The previous items are deleted and rebuilt on every call; deleting a QAction removes it from
    // the menu.
    qDeleteAll(windowList);
    windowList.clear();
    const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::CreationOrder);
    windowListSeparator->setVisible(!children.isEmpty());
    // With 12 children, items 1 to 9 are listed, followed by "More Windows...".
    for (int i = 0; i < children.size() && i < kNumberedWindows; ++i) {
        QMdiSubWindow* child = children[i];
        QString title = child->windowTitle();
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title), windowMenu);
        // Only the active window carries a mark.
        item->setCheckable(child == area->currentSubWindow());
        item->setChecked(item->isCheckable());
        // The QPointer makes the item do nothing if its window has closed before the item is
        // chosen.
        connect(item, &QAction::triggered, this, [this, child = QPointer<QMdiSubWindow>(child)] {
            if (child)
                area->setActiveSubWindow(child);
        });
        windowList.append(item);
    }
    if (children.size() > kNumberedWindows) {
        auto* more = new QAction(QStringLiteral("&More Windows..."), windowMenu);
        connect(more, &QAction::triggered, this, &CMainFrame::chooseFromAllWindows);
        windowList.append(more);
    }
    windowMenu->addActions(windowList);
}

void CMainFrame::chooseFromAllWindows() {
    const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::CreationOrder);
    QStringList titles;
    for (QMdiSubWindow* child : children)
        titles.append(child->windowTitle());
    // With no active window indexOf gives -1, and qMax makes the first title the preselected one.
    const int current = int(children.indexOf(area->currentSubWindow()));
    bool chosen = false;
    const QString title = QInputDialog::getItem(this, QStringLiteral("Select Window"),
                                                QStringLiteral("&Select Window:"), titles,
                                                qMax(0, current), false, &chosen);
    // The choice is matched back by title, so among windows with the same title the first in
    // creation order is activated.
    const int index = int(titles.indexOf(title));
    // chosen is false when the dialog was cancelled.
    if (chosen && index >= 0 && index < children.size())
        area->setActiveSubWindow(children[index]);
}

// "Kiv - <title of the active child window>", or "Kiv" alone.
void CMainFrame::updateCaption() {
    QMdiSubWindow* active = area->currentSubWindow();
    const QString title = active ? active->windowTitle() : QString();
    setWindowTitle(title.isEmpty()
                       ? QStringLiteral("Kiv")
                       : QStringLiteral("Kiv - %1").arg(elided(title, kLongestCaptionTitle)));
}

// ---- child windows and tiling ---------------------------------------------------------------

QMdiSubWindow* CMainFrame::addChildWindow(QMdiSubWindow* child) {
    // The window is shown before switchMenus so it is already listed when the menu set is chosen;
    // the destroyed connection refreshes menus, caption and states once it is gone.
    area->addSubWindow(child);
    child->show();
    switchMenus();
    connect(child, &QWidget::windowTitleChanged, this, [this] {
        updateCaption();
        updateWindowList();
    });
    connect(child, &QObject::destroyed, this, [this] {
        switchMenus();
        updateCaption();
        updateCommandStates();
    });
    updateCaption();
    return child;
}

// Only visible, non-minimised windows take part, sharing the viewport in equal strips.
void CMainFrame::tile(bool horizontal) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    }
    if (windows.isEmpty())
        return;
    const QRect space = area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximised window is returned to normal first so the new geometry takes effect.
        if (w->isMaximized())
            w->showNormal();
        if (horizontal) {
            // Integer bounds leave no gaps: a height of 601 with 3 windows gives tops 0, 200 and
            // 400 and heights 200, 200 and 201.
            const int top = space.height() * i / n;
            w->setGeometry(0, top, space.width(), space.height() * (i + 1) / n - top);
        } else {
            const int left = space.width() * i / n;
            w->setGeometry(left, 0, space.width() * (i + 1) / n - left, space.height());
        }
    }
}

// The windows overlap from the top left, each a title bar's height below and right of the one
// before, the active one on top, all as large as the space allows with every title in view.
void CMainFrame::cascade() {
    QList<QMdiSubWindow*> windows;
    // StackingOrder lists the topmost window last, so raising the windows in this order leaves the
    // active one on top.
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder)) {
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    }
    if (windows.isEmpty())
        return;
    const QRect space = area->viewport()->rect();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first());
    const int n = int(windows.size());
    // For example, an 800x600 viewport with a step of 20 and 4 windows gives 740x540 and offsets
    // 0, 20, 40 and 60; a size never drops below half the viewport, and once the offset passes the
    // room left, qMin pins windows at the bottom-right limit.
    const QSize size(qMax(space.width() - step * (n - 1), space.width() / 2),
                     qMax(space.height() - step * (n - 1), space.height() / 2));
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        const int offset = step * i;
        w->setGeometry(QRect(QPoint(qMin(offset, space.width() - size.width()),
                                    qMin(offset, space.height() - size.height())),
                             size));
        w->raise();
    }
}

// Minimised child windows in a row along the bottom of the MDI area, left to right.
void CMainFrame::arrangeIcons() {
    // Each minimised window's bottom edge meets the viewport's bottom, and the next one starts at
    // the right edge of the one before.
    const int bottom = area->viewport()->height();
    int left = 0;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (!w->isMinimized())
            continue;
        w->move(left, bottom - w->height());
        left += w->width();
    }
}

void CMainFrame::setMessageText(const QString& text) {
    messagePane->setText(text);
}

QString CMainFrame::messageText() const {
    return messagePane->text();
}

// ---- files dropped on the window ------------------------------------------------------------

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when it carries files.
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Each file is passed to the host in turn, and the states are refreshed once after all of
    // them.
    for (const QString& file : files)
        host.openDroppedFile(file);
    updateCommandStates();
}

// ---- events ---------------------------------------------------------------------------------

bool CMainFrame::event(QEvent* e) {
    // Only CRegisteredMessage events are Kiv's own; every other event takes the normal path.
    auto* message = dynamic_cast<CRegisteredMessage*>(e);
    if (!message)
        return QMainWindow::event(e);
    const QEvent::Type type = e->type();
    if (type == KIV_KM_AUTOTILE) {
        // A nonzero first parameter is passed to the host as true.
        host.Arrange(message->firstParam() != 0);
    } else if (type == ORV_SM_ERROR) {
        // A connection reset or closed by its peer during call set-up ends that call quietly:
        // the close that follows reports it.
        const int code = int(message->firstParam());
        const auto socket = SocketId(message->secondParam());
        if (!callSetupRunner || !callSetupRunner->isEndOfCallSetup(code, socket))
            reportSocketError(QStringLiteral("Kiv Socket Error"), code, socket);
    } else if (type == ORV_SM_GETLOCALINFO) {
        publishLocalAddress();
    } else if (callSetupRunner) {
        callSetupRunner->handleSocketEvent(e);
    }
    return true;
}

// At most one error box is open at a time. For example, the first error opens the box; the second
// shows its own text in the message pane; the third shows its text with "(2 socket errors while a
// message box was open)".
void CMainFrame::reportSocketError(const QString& caption, int code, qintptr socket) {
    const QString text = QStringLiteral("Winsock Error %1 on socket %2").arg(code).arg(socket);
    if (errorBox) {
        ++errorsWhileBoxOpen;
        setMessageText(errorsWhileBoxOpen == 1
                           ? text
                           : QStringLiteral("%1 (%2 socket errors while a message box was open)")
                                 .arg(text)
                                 .arg(errorsWhileBoxOpen));
        return;
    }
    // The count starts again with each new box.
    errorsWhileBoxOpen = 0;
    errorBox = CMessageBox::Open({this, text, caption, QMessageBox::Ok, QMessageBox::Critical});
}

void CMainFrame::publishLocalAddress() {
    host.localAddressFound();
    updateCommandStates();
}

void CMainFrame::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange)
        onActivated();
    // Nothing is saved before restorePlacement has run, so the startup geometry never overwrites
    // the stored one; a minimised frame asks for no arrangement.
    if (e->type() == QEvent::WindowStateChange && placementRestored) {
        savePlacement();
        if (!isMinimized())
            host.RequestArrange(false);
    }
}

// Any change of activation closes a splash that is still up, except the frame's own first
// activation: on X11 that arrives only after the splash has been shown over the frame.
void CMainFrame::onActivated() {
    if (hasBeenActive)
        host.CloseSplash();
    // ActivationChange also arrives when the frame loses activation; only gaining it counts.
    if (!isActiveWindow())
        return;
    hasBeenActive = true;
    // The stored placement is applied once, on the first activation.
    if (!placementRestored)
        restorePlacement();
}

void CMainFrame::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (placementRestored)
        savePlacement();
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (placementRestored) {
        savePlacement();
        if (!isMinimized())
            host.RequestArrange(false);
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // Every modified window asks before any closes: Cancel at one question keeps Kiv running
    // with all its windows and connections, and no later window asks.
    QList<QPointer<CChildFrame>> children;
    for (QMdiSubWindow* child : area->subWindowList())
        if (auto* kivChild = qobject_cast<CChildFrame*>(child))
            children.append(kivChild);
    if (!CChildFrame::CloseAll(children)) {
        e->ignore();
        return;
    }
    // CloseAll has closed every window that was asked; any still listed refused in its own
    // closeEvent.
    if (!area->subWindowList().isEmpty()) {
        e->ignore(); // a window chose to stay open
        return;
    }
    e->accept();
    // frameClosed is emitted only when the close is accepted.
    Q_EMIT frameClosed();
}

// Normal and maximised rectangles are kept apart, so that a window closed maximised comes back
// maximised over its last normal size. A minimised window writes no rectangle.
void CMainFrame::savePlacement() {
    CSettingsKey key(settings);
    // Nothing is saved if the key cannot be opened.
    if (!key.Open(SettingsRoot::CurrentUser, kWindowKey, true))
        return;
    const bool maximized = isMaximized() && !isMinimized();
    if (maximized)
        writeRect(key, kValueMaxX1, kValueMaxY1, kValueMaxX2, kValueMaxY2, frameGeometry());
    else if (!isMinimized())
        writeRect(key, kValueX1, kValueY1, kValueX2, kValueY2, frameGeometry());
    key.WriteNumber(kValueMaximized, maximized ? 1 : 0);
    key.Close();
}

void CMainFrame::restorePlacement() {
    // When the key or a value is missing, the present frame rectangle is kept.
    const QRect present = frameGeometry();
    QRect normal = present;
    bool maximized = false;
    CSettingsKey key(settings);
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, false)) {
        maximized = key.ReadNumber(kValueMaximized, 0) == 1;
        normal = readRect(key, kValueX1, kValueY1, kValueX2, kValueY2, present);
        key.Close();
    }
    // frameGeometry includes the window manager's frame; geometry() does not.
    const QMargins frame(geometry().left() - present.left(), geometry().top() - present.top(),
                         present.right() - geometry().right(),
                         present.bottom() - geometry().bottom());
    setGeometry(normal.marginsRemoved(frame));
    if (maximized)
        showMaximized();
    // Set only after the geometry is applied, so the move and resize events of the restore itself
    // are not saved.
    placementRestored = true;
    // The child windows were arranged for the size the frame had before.
    host.RequestArrange(false);
}

// ---- call set-up ----------------------------------------------------------------------------

void CMainFrame::startCallSetup(CSocketManager& sockets, CSoundEvents& sounds,
                                const KivDurations& durations, CCallSetup::Clock clock) {
    // The durations are kept for the incoming-call and incoming-file prompt timeouts.
    callDurations = durations;
    // Any earlier runner is destroyed when this one replaces it.
    callSetupRunner =
        std::make_unique<CCallSetup>(sockets, settings, sounds, *this, this, durations, clock);
}

void CMainFrame::askIncomingCall(const QByteArray& callerName, Answer answer) {
    // When a question function is installed, it answers at once and no dialog is shown; the same
    // holds for incoming files.
    if (incomingCallQuestion) {
        answer(incomingCallQuestion(callerName));
        return;
    }
    CIncomingCallDialog::askIncomingCall(this, callerName, callDurations.promptTimeout,
                                         std::move(answer));
}

// This and the remaining call set-up callbacks below pass straight through to the host, except the
// status text, which goes to the message pane.
void CMainFrame::openRemoteWindow(SocketId connection) {
    host.openRemoteWindow(connection);
}

void CMainFrame::askIncomingFile(const QByteArray& callerName, Answer answer) {
    if (incomingFileQuestion) {
        answer(incomingFileQuestion(callerName));
        return;
    }
    CIncomingFileDialog::askIncomingFile(callerName, callDurations.promptTimeout,
                                         std::move(answer));
}

void CMainFrame::openTransferWindow(SocketId connection) {
    host.openTransferWindow(connection);
}

void CMainFrame::showStatusText(const QString& text) {
    setMessageText(text);
}

bool CMainFrame::answeringMachineOn() const {
    return host.answeringMachineOn();
}

bool CMainFrame::answeringMachineBusy() const {
    return host.answeringMachineBusy();
}

void CMainFrame::startAnswering(const QByteArray& header) {
    host.startAnswering(header);
}
