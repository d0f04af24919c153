#include "frame/CMainFrame.h"

#include "app/CKivApp.h"
#include "app/CMessageBox.h"
#include "app/CRecentFileList.h"
#include "app/CommandIds.h"
#include "app/KivMessages.h"
#include "chat/CKivView.h"
#include "frame/CKeyboardIndicators.h"
#include "net/CIncomingCallDialog.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "res/KivIcons.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// A command's prompt: the status-bar text, then after a line break its tooltip.
QString statusPrompt(const QString& prompt) {
    return prompt.section(QLatin1Char('\n'), 0, 0);
}

QString tooltip(const QString& prompt) {
    return prompt.contains(QLatin1Char('\n')) ? prompt.section(QLatin1Char('\n'), 1) : QString();
}

QRect readRect(CSettingsKey& key, const QString& left, const QString& top, const QString& right,
               const QString& bottom, const QRect& fallback) {
    // Stored as left, top, right, bottom with right and bottom just outside the window.
    const int x1 = key.ReadNumber(left, fallback.left());
    const int y1 = key.ReadNumber(top, fallback.top());
    const int x2 = key.ReadNumber(right, fallback.right() + 1);
    const int y2 = key.ReadNumber(bottom, fallback.bottom() + 1);
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

void writeRect(CSettingsKey& key, const QString& left, const QString& top, const QString& right,
               const QString& bottom, const QRect& rect) {
    key.WriteNumber(left, rect.left());
    key.WriteNumber(top, rect.top());
    key.WriteNumber(right, rect.right() + 1);
    key.WriteNumber(bottom, rect.bottom() + 1);
}

} // namespace

CMainFrame::CMainFrame(CKivApp& application) : app(application) {
    setWindowTitle(QStringLiteral("Kiv"));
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
        updateCommandStates();
    });
    resize(800, 600);
}

CMainFrame::~CMainFrame() {
    // The child windows go first, while this frame is still whole, and report nothing back.
    for (QMdiSubWindow* child : area->subWindowList())
        disconnect(child, nullptr, this, nullptr);
    disconnect(area, nullptr, this, nullptr);
    delete area;
}

// ---- commands -------------------------------------------------------------------------------

QAction* CMainFrame::addCommand(int command, const QString& text, const QString& prompt,
                                const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, this);
    action->setStatusTip(statusPrompt(prompt));
    const QString tip = tooltip(prompt);
    action->setToolTip(tip.isEmpty() ? QString(text).remove(QLatin1Char('&')) : tip);
    action->setShortcuts(keys);
    action->setData(command);
    actions.insert(command, action);
    connect(action, &QAction::triggered, this, [this, command] {
        app.OnCommand(command);
        updateCommandStates();
    });
    return action;
}

void CMainFrame::createActions() {
    using QKS = QKeySequence;
    addCommand(Command::LocalBroadcastWindow, QStringLiteral("&Local Broadcast Window"),
               QStringLiteral("Open the local broadcast window\nLocal Broadcast Window"),
               {QKS(Qt::CTRL | Qt::Key_L)});
    addCommand(
        Command::RemoteChatWindow, QStringLiteral("Re&mote Chat Window..."),
        QStringLiteral("Request a chat session with a remote Kiv user\nRemote Chat Window..."),
        {QKS(Qt::CTRL | Qt::Key_R)});
    addCommand(Command::FileNew, QStringLiteral("&New Text File"),
               QStringLiteral("Create a new document\nNew Text File"), {QKS(Qt::CTRL | Qt::Key_N)});
    addCommand(Command::FileOpen, QStringLiteral("&Open Text File..."),
               QStringLiteral("Open an existing document\nOpen Text File"),
               {QKS(Qt::CTRL | Qt::Key_O)});
    addCommand(Command::FileClose, QStringLiteral("&Close"),
               QStringLiteral("Close the active document\nClose"));
    addCommand(Command::FileSave, QStringLiteral("&Save"),
               QStringLiteral("Save the active document\nSave"), {QKS(Qt::CTRL | Qt::Key_S)});
    addCommand(Command::FileSaveAs, QStringLiteral("Save &As..."),
               QStringLiteral("Save the active document with a new name\nSave As"));
    addCommand(Command::Send, QStringLiteral("Send..."),
               QStringLiteral("Send a file to the selected remote window\nSend File..."));
    addCommand(Command::FingerWindow, QStringLiteral("Finger Window..."),
               QStringLiteral("Open a Finger window to \"Finger\" an internet e-mail "
                              "address\nFinger Window..."),
               {QKS(Qt::CTRL | Qt::Key_F)});
    addCommand(Command::WhoisWindow, QStringLiteral("Whois Window..."),
               QStringLiteral("Open a Whois window to do a \"Whois\" lookup for an internet "
                              "address\nWhois Window..."),
               {QKS(Qt::CTRL | Qt::Key_W)});
    addCommand(Command::Print, QStringLiteral("&Print..."),
               QStringLiteral("Print the active document\nPrint"), {QKS(Qt::CTRL | Qt::Key_P)});
    addCommand(Command::PrintPreview, QStringLiteral("Print Pre&view"),
               QStringLiteral("Display full pages\nPrint Preview"));
    addCommand(Command::PrintSetup, QStringLiteral("P&rint Setup..."),
               QStringLiteral("Change the printer and printing options\nPrint Setup"));
    for (int command = Command::RecentFile1; command <= Command::RecentFile4; ++command)
        addCommand(command, QStringLiteral("Recent File"), QStringLiteral("Open this document"));
    addCommand(Command::AppExit, QStringLiteral("E&xit"),
               QStringLiteral("Quit the application; prompts to save documents\nExit"));

    addCommand(Command::Undo, QStringLiteral("&Undo"), QStringLiteral("Undo the last action\nUndo"),
               {QKS(Qt::CTRL | Qt::Key_Z), QKS(Qt::ALT | Qt::Key_Backspace)});
    addCommand(Command::Cut, QStringLiteral("Cu&t"),
               QStringLiteral("Cut the selection and put it on the Clipboard\nCut"),
               {QKS(Qt::CTRL | Qt::Key_X), QKS(Qt::SHIFT | Qt::Key_Delete)});
    addCommand(Command::Copy, QStringLiteral("&Copy"),
               QStringLiteral("Copy the selection and put it on the Clipboard\nCopy"),
               {QKS(Qt::CTRL | Qt::Key_C), QKS(Qt::CTRL | Qt::Key_Insert)});
    addCommand(Command::Paste, QStringLiteral("&Paste"),
               QStringLiteral("Insert Clipboard contents\nPaste"),
               {QKS(Qt::CTRL | Qt::Key_V), QKS(Qt::SHIFT | Qt::Key_Insert)});
    addCommand(Command::Delete, QStringLiteral("&Delete"),
               QStringLiteral("Delete the selection\nDelete"));
    addCommand(Command::CopyLocalIp, QStringLiteral("Copy Local IP"),
               QStringLiteral("Copy the Local IP number to the clipboard\nCopy Local IP"),
               {QKS(Qt::CTRL | Qt::Key_I)});
    addCommand(Command::Empty, QStringLiteral("&Empty"),
               QStringLiteral("Clears the entire Local Broadcast Window\nEmpty"));
    addCommand(Command::Snapshot, QStringLiteral("&Snapshot"),
               QStringLiteral("Copy the current window's text to a new document window\nSnapshot"));

    addCommand(Command::AnsweringMachine, QStringLiteral("Answering Machine"),
               QStringLiteral("Toggle the Answering Machine's operating status"))
        ->setCheckable(true);
    addCommand(Command::AreYouStillThere, QStringLiteral("Are you still there?"),
               QStringLiteral("Play the \"Are you still there?\" sound on the remote end\nAre "
                              "you still there?"));
    addCommand(Command::LocalUserName, QStringLiteral("Local &User Name..."),
               QStringLiteral("Set Local User Name\nSet Local Name"));
    addCommand(Command::DownloadPath, QStringLiteral("Download Path..."),
               QStringLiteral("Enter the path where you would like all downloaded files to be "
                              "stored"));
    addCommand(Command::SaveFontColorTabSettings,
               QStringLiteral("Save &Font, Color, and Tab Settings..."),
               QStringLiteral("Saves the currently selected fonts, colors, and tab stops"));
    addCommand(Command::ForgetAllSettings, QStringLiteral("Forget ALL Settings..."),
               QStringLiteral("Remove all registry entries for Kiv\nForget settings"));

    addCommand(Command::ViewToolbar, QStringLiteral("&Toolbar"),
               QStringLiteral("Show or hide the toolbar\nToggle ToolBar"))
        ->setCheckable(true);
    addCommand(Command::ViewStatusBar, QStringLiteral("&Status Bar"),
               QStringLiteral("Show or hide the status bar\nToggle StatusBar"))
        ->setCheckable(true);
    addCommand(Command::SetFont, QStringLiteral("Set &Font..."),
               QStringLiteral("Change the font and color of the text in this window"));
    addCommand(Command::SetBackgroundColor, QStringLiteral("Set &Background Color..."),
               QStringLiteral("Change the background color of this window"));
    addCommand(Command::SetTabStops, QStringLiteral("Set Tab Stops..."),
               QStringLiteral("Set the tab stops for this window\nSet tabs tops"));
    addCommand(Command::WordWrap, QStringLiteral("&Word Wrap"),
               QStringLiteral("Toggle word wrapping for this document"))
        ->setCheckable(true);

    addCommand(Command::AutoTile, QStringLiteral("Auto &Tile"),
               QStringLiteral("Automatically tile all windows whenever a new window is "
                              "opened\nAuto Tile Windows"))
        ->setCheckable(true);
    addCommand(Command::TileHorizontal, QStringLiteral("Tile &Horizontal"),
               QStringLiteral("Arrange windows as non-overlapping tiles\nTile Horizontally"));
    addCommand(Command::TileVertical, QStringLiteral("Tile &Vertical"),
               QStringLiteral("Arrange windows as non-overlapping tiles\nTile Vertically"));
    addCommand(Command::Cascade, QStringLiteral("&Cascade"),
               QStringLiteral("Arrange windows so they overlap\nCascade Windows"));
    addCommand(Command::ArrangeIcons, QStringLiteral("&Arrange Icons"),
               QStringLiteral("Arrange icons at the bottom of the window\nArrange Icons"));
    addCommand(Command::CloseAllRemoteWindows, QStringLiteral("Close All Remote Windows"),
               QStringLiteral("Close all remote windows, disconnecting all chat "
                              "connections\nClose All Remote Windows"));
    addCommand(Command::CloseAllDocumentWindows, QStringLiteral("Close All Document Windows"),
               QStringLiteral("Close all document windows; prompts to save any unsaved "
                              "files\nClose All Document Windows"));
    addCommand(Command::CloseAllWindows, QStringLiteral("Close All Windows"),
               QStringLiteral("Close all windows, disconnecting all chat connections\nClose "
                              "All Windows"));
    addCommand(Command::AppAbout, QStringLiteral("&About Kiv..."),
               QStringLiteral("Display program information, version number and "
                              "copyright\nAbout"));
    addCommand(Command::NextPane, QStringLiteral("Next Pane"),
               QStringLiteral("Switch to the next window pane\nNext Pane"), {QKS(Qt::Key_F6)});
    addCommand(Command::PreviousPane, QStringLiteral("Previous Pane"),
               QStringLiteral("Switch back to the previous window pane\nPrevious Pane"),
               {QKS(Qt::SHIFT | Qt::Key_F6)});
    // The pane keys have no menu item; they still work anywhere in the window.
    addAction(actions.value(Command::NextPane));
    addAction(actions.value(Command::PreviousPane));
}

void CMainFrame::createMenus() {
    auto menu = [this](const QString& title, const QList<int>& commands) {
        auto* m = new QMenu(title, this);
        for (int command : commands) {
            if (command == 0)
                m->addSeparator();
            else
                m->addAction(actions.value(command));
        }
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        return m;
    };
    using namespace Command;
    QMenu* fileWithout = menu(QStringLiteral("&File"),
                              {LocalBroadcastWindow, RemoteChatWindow, 0, FileNew, FileOpen, 0,
                               Send, 0, FingerWindow, WhoisWindow, 0, PrintSetup, 0, RecentFile1,
                               RecentFile1 + 1, RecentFile1 + 2, RecentFile4, 0, AppExit});
    QMenu* fileWith = menu(QStringLiteral("&File"),
                           {LocalBroadcastWindow, RemoteChatWindow, 0, FileNew, FileOpen, FileClose,
                            FileSave, FileSaveAs, 0, Send, 0, FingerWindow, WhoisWindow, 0, Print,
                            PrintPreview, PrintSetup, 0, AppExit});
    QMenu* edit = menu(QStringLiteral("&Edit"),
                       {Undo, 0, Cut, Copy, Paste, Delete, 0, CopyLocalIp, 0, Empty, Snapshot});
    QMenu* options = menu(QStringLiteral("&Options"),
                          {AnsweringMachine, 0, AreYouStillThere, 0, LocalUserName, DownloadPath,
                           SaveFontColorTabSettings, 0, ForgetAllSettings});
    QMenu* view = menu(QStringLiteral("&View"), {ViewToolbar, ViewStatusBar, 0, SetFont,
                                                 SetBackgroundColor, SetTabStops, 0, WordWrap});
    QMenu* window = menu(QStringLiteral("&Window"),
                         {AutoTile, TileHorizontal, TileVertical, Cascade, ArrangeIcons, 0,
                          CloseAllRemoteWindows, CloseAllDocumentWindows, CloseAllWindows});
    QMenu* help = menu(QStringLiteral("&Help"), {AppAbout});
    menusWithoutChild = {fileWithout, options, view, help};
    menusWithChild = {fileWith, edit, options, view, window, help};
    // Accelerators work whichever menu bar is showing.
    for (QAction* action : std::as_const(actions))
        addAction(action);
}

void CMainFrame::createToolBar() {
    toolBar = addToolBar(QStringLiteral("Toolbar"));
    toolBar->setObjectName(QStringLiteral("toolbar"));
    toolBar->setIconSize(QSize(16, 16));
    using namespace Command;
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
    new CKeyboardIndicators(statusBar());
    // Fly-by prompts show over the message pane while a menu item or button is under the mouse.
}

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

void CMainFrame::updateCommandStates() {
    switchMenus();
    const CKivView* view = app.activeView;
    const bool anyChild = !area->subWindowList().isEmpty();
    auto set = [this](int command, bool enabled) {
        if (QAction* a = actions.value(command))
            a->setEnabled(enabled);
    };
    auto check = [this](int command, bool checked) {
        if (QAction* a = actions.value(command))
            a->setChecked(checked);
    };
    using namespace Command;
    set(LocalBroadcastWindow, !app.localWindowOpen);
    set(RemoteChatWindow, app.localWindowOpen);
    set(CopyLocalIp, app.localAddressKnown);
    set(SaveFontColorTabSettings, false); // its dialog arrives with the style profiles
    check(AnsweringMachine, app.answeringMachineOn);
    check(AutoTile, app.autoTile);
    check(ViewToolbar, toolBar->isVisible());
    check(ViewStatusBar, statusBar()->isVisible());
    set(FileClose, anyChild);
    updateRecentFileItems();
    // Commands whose windows and dialogs come later stay greyed until then.
    for (int command : {FileOpen,
                        FileSave,
                        FileSaveAs,
                        Send,
                        FingerWindow,
                        WhoisWindow,
                        Print,
                        PrintPreview,
                        PrintSetup,
                        AreYouStillThere,
                        DownloadPath,
                        SetFont,
                        SetBackgroundColor,
                        SetTabStops,
                        WordWrap,
                        Empty,
                        Snapshot,
                        Cut,
                        Paste,
                        Undo,
                        Delete,
                        ArrangeIcons,
                        LocalUserName,
                        AppAbout})
        set(command, false);
    set(Copy, view != nullptr);
}

// The recent files as "&1 path" items; with none, one greyed "Recent File" item.
void CMainFrame::updateRecentFileItems() {
    const QStringList files = app.recentFiles().files();
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        QAction* item = actions.value(Command::RecentFile1 + i);
        if (i < files.size()) {
            item->setText(
                QStringLiteral("&%1 %2").arg(i + 1).arg(CRecentFileList::displayName(files[i])));
            item->setVisible(true);
            item->setEnabled(true);
        } else {
            item->setText(QStringLiteral("Recent File"));
            item->setVisible(i == 0 && files.isEmpty());
            item->setEnabled(false);
        }
    }
}

// ---- child windows and tiling ---------------------------------------------------------------

QMdiSubWindow* CMainFrame::addChildWindow(QMdiSubWindow* child) {
    area->addSubWindow(child);
    child->show();
    switchMenus();
    connect(child, &QObject::destroyed, this, [this] {
        switchMenus();
        updateCommandStates();
    });
    return child;
}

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
        if (w->isMaximized())
            w->showNormal();
        if (horizontal) {
            const int top = space.height() * i / n;
            w->setGeometry(0, top, space.width(), space.height() * (i + 1) / n - top);
        } else {
            const int left = space.width() * i / n;
            w->setGeometry(left, 0, space.width() * (i + 1) / n - left, space.height());
        }
    }
}

// Minimised child windows in a row along the bottom of the MDI area, left to right.
void CMainFrame::arrangeIcons() {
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

// ---- events ---------------------------------------------------------------------------------

bool CMainFrame::event(QEvent* e) {
    auto* message = dynamic_cast<CRegisteredMessage*>(e);
    if (!message)
        return QMainWindow::event(e);
    const QEvent::Type type = e->type();
    if (type == KIV_KM_AUTOTILE) {
        app.Arrange(message->firstParam() != 0);
    } else if (type == ORV_SM_ERROR) {
        showSocketError(int(message->firstParam()), message->secondParam());
    } else if (type == ORV_SM_GETLOCALINFO) {
        publishLocalAddress();
    } else if (callSetupRunner) {
        callSetupRunner->handleSocketEvent(e);
    }
    return true;
}

void CMainFrame::showSocketError(int code, qintptr socket) {
    CMessageBox::Show({this, QStringLiteral("Winsock Error %1 on socket %2").arg(code).arg(socket),
                       QStringLiteral("Kiv Socket Error"), QMessageBox::Ok, QMessageBox::Critical});
}

void CMainFrame::publishLocalAddress() {
    CSocketManager* sockets = app.socketManager();
    if (!sockets)
        return;
    app.localAddressText = sockets->localAddress();
    sockets->setLocalAddressKnown(true);
    app.localAddressKnown = true;
    if (app.localView)
        PostRegisteredMessage(app.localView, KIV_KM_SETTITLE, 0, 2);
    updateCommandStates();
}

void CMainFrame::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange)
        onActivated();
    if (e->type() == QEvent::WindowStateChange && placementRestored) {
        savePlacement();
        if (!isMinimized())
            app.RequestArrange(false);
    }
}

// Any change of activation closes a splash that is still up, except the frame's own first
// activation: on X11 that arrives only after the splash has been shown over the frame.
void CMainFrame::onActivated() {
    if (hasBeenActive)
        app.CloseSplash();
    if (!isActiveWindow())
        return;
    hasBeenActive = true;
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
            app.RequestArrange(false);
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    area->closeAllSubWindows();
    if (!area->subWindowList().isEmpty()) {
        e->ignore(); // a window chose to stay open
        return;
    }
    e->accept();
}

// Normal and maximised rectangles are kept apart, so that a window closed maximised comes back
// maximised over its last normal size. A minimised window writes no rectangle.
void CMainFrame::savePlacement() {
    CSettingsKey key(app.settingsStore());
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
    const QRect present = frameGeometry();
    QRect normal = present;
    bool maximized = false;
    CSettingsKey key(app.settingsStore());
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
    placementRestored = true;
}

// ---- call set-up ----------------------------------------------------------------------------

void CMainFrame::startCallSetup(CCallSetup::Clock clock) {
    if (app.socketManager())
        callSetupRunner =
            std::make_unique<CCallSetup>(*app.socketManager(), app.settingsStore(),
                                         app.soundEvents(), *this, this, app.durations, clock);
}

bool CMainFrame::askIncomingCall(const QByteArray& callerName) {
    if (incomingCallQuestion)
        return incomingCallQuestion(callerName);
    return CIncomingCallDialog::askIncomingCall(this, callerName, app.durations.promptTimeout);
}

void CMainFrame::openRemoteWindow(SocketId connection) {
    app.OpenRemoteWindow(false, connection);
}

void CMainFrame::showStatusText(const QString& text) {
    setMessageText(text);
}

bool CMainFrame::answeringMachineOn() const {
    return app.answeringMachineOn;
}

bool CMainFrame::answeringMachineBusy() const {
    return app.answeringMachineAnswering;
}

void CMainFrame::startAnswering(const QByteArray& header) {
    app.answeringMachineAnswering = true;
    app.answeringMachineText = header;
}
