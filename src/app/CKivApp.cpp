/*
 * Implements the application object: the constructor installs dialog-based default questions,
 * which the setters can replace, and InitInstance then builds the main frame, the first window,
 * the splash, the socket manager and the listening socket, in that order. ExitInstance takes them
 * down in reverse. Windows are made in two steps. A caller stages `nextWindowKind` and the pending
 * connection data, then NewDocument or OpenDocumentFile calls createView, which consumes them and
 * resets the kind to Document. Each view registers in the slot table through viewCreated and
 * leaves through viewDestroyed. Commands go first to the last active view if it handles them; the
 * rest are handled here.
 */
#include "app/CKivApp.h"

#include "base/CommandIds.h"
#include "base/KivMessages.h"
#include "chat/CKivView.h"
#include "chat/CViewSetup.h"
#include "document/CDocumentPrinting.h"
#include "frame/CAboutDialog.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CSplashDialog.h"
#include "identity/CLocalUserNameDialog.h"
#include "identity/CopyLocalIP.h"
#include "identity/LocalUserName.h"
#include "lookup/CFingerDialog.h"
#include "lookup/CWhoisDialog.h"
#include "lookup/DefaultWhoisServer.h"
#include "net/CConnectDialog.h"
#include "res/KivIcons.h"
#include "settings/CRecentFileList.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/ForgetAllSettings.h"
#include "settings/SettingsPaths.h"
#include "sound/CSoundsDialog.h"
#include "sound/SoundEvents.h"
#include "style/CSaveStyleDialog.h"
#include "style/StyleProfile.h"
#include "transfer/CDownloadPathDialog.h"
#include "transfer/CTransferWindow.h"
#include "widgets/CMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Documents are plain text; larger files than an edit control holds are not opened.
constexpr qint64 kLargestDocument = 0xFFFFF;

} // namespace

// `frame` is still null while the constructor runs, so each question reads `frame.get()` when it
// is asked, not when it is installed. A question asked before InitInstance makes the main frame
// gets a dialog with no parent.
CKivApp::CKivApp(CSettingsStore& store, CSoundPlayer& player,
                 const CNetworkSettings& networkSettings, const KivDurations& durations)
    : settings(store), sounds(std::make_unique<CSoundEvents>(store, player)),
      network(networkSettings), waits(durations) {
    askRetryListening = [this] {
        // Only Retry gives true; any other answer ends start-up through openListeningSocket.
        return CMessageBox::Show({frame.get(),
                                  QStringLiteral("Unable to create a listening socket.\n"
                                                 "Kiv cannot continue without one."),
                                  QStringLiteral("Kiv Socket Error"),
                                  QMessageBox::Retry | QMessageBox::Cancel,
                                  QMessageBox::Critical}) == QMessageBox::Retry;
    };
    warnNoCalls = [this] {
        CMessageBox::Show({frame.get(),
                           QStringLiteral("Unable to create a listening socket.\n"
                                          "Kiv cannot answer any incoming calls without one."),
                           QStringLiteral("Kiv Socket Error"), QMessageBox::Ok,
                           QMessageBox::Critical});
    };
    // The out-parameters are written only when the dialog is accepted, so a cancel leaves the
    // caller's strings as they were.
    askConnection = [this](QString& address, QString& nickname) {
        CConnectDialog dialog(settings, frame.get());
        // Notices from the connect dialog go through CMessageBox, like the other questions here.
        dialog.setInformationBox([](QWidget* owner, const QString& caption, const QString& text) {
            CMessageBox::Show({owner, text, caption, QMessageBox::Ok, QMessageBox::Information});
        });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        address = dialog.address();
        nickname = dialog.nickname();
        return true;
    };
    askLookup = [this](WindowKind kind, LookupAddress& address) {
        std::unique_ptr<CLookupDialog> dialog;
        // Finger gets a plain finger dialog; any other kind gets a whois dialog seeded with the
        // whois server from the settings.
        if (kind == WindowKind::Finger)
            dialog = std::make_unique<CFingerDialog>(frame.get());
        else
            dialog = std::make_unique<CWhoisDialog>(DefaultWhoisServer(settings), frame.get());
        if (dialog->exec() != QDialog::Accepted)
            return false;
        address = dialog->address();
        return true;
    };
    askOpenFile = [this] {
        return QFileDialog::getOpenFileName(
            frame.get(), QString(), QString(),
            QStringLiteral("Kiv Text Files (*.kiv *.txt);;Readme Files (*.me *.1st readme*);;"
                           "All Files (*)"));
    };
    askSaveFile = [this](const QString& suggestedPath) {
        QFileDialog dialog(frame.get(), QStringLiteral("Save As"));
        dialog.setObjectName(QStringLiteral("saveAsDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QString kivFiles = QStringLiteral("Kiv Text Files (*.kiv *.txt)");
        const QString allFiles = QStringLiteral("All Files (*)");
        dialog.setNameFilters({kivFiles, allFiles});
        // A file of another kind (README, notes.md) is shown among its neighbours.
        const bool kivFile = suggestedPath.endsWith(QLatin1String(".kiv"), Qt::CaseInsensitive) ||
                             suggestedPath.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
        // How the filter is chosen: "Notes.TXT" selects the Kiv filter; "notes.md" selects All
        // Files when it exists, so it shows among its neighbours, but the Kiv filter when it does
        // not exist yet.
        dialog.selectNameFilter(kivFile || !QFileInfo::exists(suggestedPath) ? kivFiles : allFiles);
        dialog.selectFile(suggestedPath);
        // `value(0)` yields an empty path if nothing was selected, which callers treat the same as
        // a cancel.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    const QFileInfo database(store.databasePath());
    // The recent-file list is kept in kiv.ini, next to the settings database.
    recent = std::make_unique<CRecentFileList>(database.dir().filePath(QStringLiteral("kiv.ini")));
}

CKivApp::~CKivApp() {
    ExitInstance();
}

bool CKivApp::InitInstance(const QStringList& arguments) {
    // Only the first argument is used as a file; any further arguments are ignored.
    const bool startedWithFile = !arguments.isEmpty();
    // Made first and shown later: its picture is drawn meanwhile, on a worker thread.
    auto splashWindow = std::make_unique<CSplashDialog>(waits.splash);
    // Auto Tile, the tiling direction and the answering machine switch are read before any window
    // exists.
    loadWindowAndToolSettings();
    sounds->SetUpFirstRun();
    QGuiApplication::setWindowIcon(KivIcons::application());
    frame = std::make_unique<CMainFrame>(*this, settings);
    if (!startedWithFile) {
        nextWindowKind = WindowKind::Local;
        // Without a file, the first window is the Local Broadcast Window, chosen by staging its
        // kind before NewDocument.
        NewDocument();
    } else if (!OpenDocumentFile(arguments.first())) {
        // If the file cannot be opened, start-up ends here; the splash, still owned by
        // `splashWindow`, is deleted on return.
        return false;
    }
    frame->show();
    splashWindow->present();
    // From here on the splash is held only through the QPointer, which becomes null if the window
    // goes away; ExitInstance deletes it if it is still there.
    splash = splashWindow.release();
    sockets = std::make_unique<CSocketManager>(frame.get(), frame.get(), network);
    // Call set-up needs the socket manager, the sounds and the durations, so it can only start
    // once `sockets` exists.
    frame->startCallSetup(*sockets, *sounds, waits);
    // A failure here ends start-up after the frame has been shown; the destructor still runs
    // ExitInstance to take it down.
    if (!openListeningSocket(startedWithFile))
        return false;
    if (!startedWithFile)
        sockets->FindLocalAddress();
    updateCommandStates();
    return true;
}

int CKivApp::ExitInstance() {
    // ExitInstance may run more than once, since the destructor calls it too. On a second run the
    // splash pointer is null, the transfer list is empty and the owners are already reset, so
    // nothing happens twice.
    delete splash.data();
    // Transfers stop before the sockets they use go; received files stay as far as they got.
    for (const QPointer<CTransferWindow>& transfer : std::exchange(transfers, {}))
        if (transfer)
            transfer->discard();
    frame.reset(); // the views and the call set-up go first: they use the sockets
    sockets.reset();
    listener = kNoSocket;
    return 0;
}

void CKivApp::endWithoutQuestions() {
    // isEndingWithoutQuestions reads this flag, so the caller can avoid starting the event loop
    // again.
    endingWithoutQuestions = true;
    // Ends the main loop and every nested one (dialogs, message boxes), and makes any loop
    // started later return at once.
    QCoreApplication::exit(0);
}

void CKivApp::PlayEventSound(const QString& eventName) {
    sounds->PlayEventSound(eventName);
}

void CKivApp::loadWindowAndToolSettings() {
    CSettingsKey key(settings);
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, false)) {
        // A missing value reads as 1, so both switches default to on, whether the key or only the
        // value is absent.
        autoTileOn = key.ReadNumber(kValueAutoTile, 1) != 0;
        tileHorizontally = key.ReadNumber(kValueTileHorizontal, 1) != 0;
        key.Close();
    } else {
        autoTileOn = tileHorizontally = true;
    }
    // The answering machine is off unless the tools key holds a nonzero value.
    answeringMachine.on = false;
    if (key.Open(SettingsRoot::CurrentUser, kToolsKey, false)) {
        answeringMachine.on = key.ReadNumber(kValueAnsweringMachine, 0) != 0;
        key.Close();
    }
}

// Kiv started without a file exists to take calls: without the listening socket it asks whether
// to try again or end. Started with a file, it only warns and goes on as an editor.
bool CKivApp::openListeningSocket(bool startedWithFile) {
    // The loop repeats until a listening socket is made, Kiv is started with a file, or the user
    // declines to retry.
    for (;;) {
        listener = sockets->CreateSocket(kSocketListening, CSocketManager::kKivPort);
        if (listener != kNoSocket)
            return true;
        if (startedWithFile) {
            warnNoCalls();
            return true;
        }
        if (!askRetryListening())
            return false;
    }
}

void CKivApp::updateCommandStates() {
    if (frame)
        frame->updateCommandStates();
}

// ---- the window table -----------------------------------------------------------------------

bool CKivApp::AddWindow(CKivView* view) {
    // The table reports a positive slot number when it has taken the view; anything else reads as
    // a failure.
    return windowTable.add(view) > 0;
}

void CKivApp::RemoveWindow(CKivView* view) {
    windowTable.remove(view);
}

void CKivApp::CloseWindowsOfKind(int kind) {
    // A kind of -1 stands for every kind.
    closeWindowsOfKinds({kind});
}

// Every modified window asks first, kind after kind and in slot order within a kind: Cancel at
// one keeps them all open, and no later one asks. Then they close.
void CKivApp::closeWindowsOfKinds(const QList<int>& kinds) {
    // Frames are gathered first and handed to CloseAll together. QPointer lets a frame destroyed
    // in the meantime drop out instead of dangling.
    QList<QPointer<CChildFrame>> closing;
    for (const int kind : kinds) {
        // Slots run from 1 to the highest in use, and may have gaps; empty slots and views not
        // inside a CChildFrame are skipped. With {Remote, Finger, Whois}, every Remote frame in
        // slot order comes first, then the Finger frames, then the Whois frames.
        for (int slot = 1; slot <= windowTable.highest(); ++slot) {
            CKivView* view = windowTable.at(slot);
            if (!view || (kind >= 0 && int(view->kind()) != kind))
                continue;
            if (auto* child = qobject_cast<CChildFrame*>(view->parentWidget()))
                closing.append(child);
        }
    }
    CChildFrame::CloseAll(closing);
}

// ---- views ----------------------------------------------------------------------------------

void CKivApp::viewCreated(CKivView* view) {
    AddWindow(view);
    // The newest view is recorded for lastCreatedView. A Local view becomes the single local
    // window; commandState greys the Local Broadcast Window command while one is open.
    newestView = view;
    if (view->kind() == WindowKind::Local)
        localWindow = view;
    connect(view, &CKivView::commandStatesChanged, this, &CKivApp::updateCommandStates);
}

void CKivApp::viewDestroyed(CKivView* view) {
    // Every pointer to the view is cleared here, so commandState, OnCommand and localAddressFound
    // never reach a destroyed view.
    if (localWindow == view)
        localWindow = nullptr;
    if (lastActiveView == view)
        lastActiveView = nullptr;
    if (newestView == view)
        newestView = nullptr;
    RemoveWindow(view);
    // What the commands may do changed (Local Broadcast Window, Remote Chat Window, Close...):
    // their actions and keys follow once the window is wholly gone, not at the next menu.
    if (frame)
        QMetaObject::invokeMethod(frame.get(), &CMainFrame::updateCommandStates,
                                  Qt::QueuedConnection);
}

void CKivApp::viewActivated(CKivView* view) {
    // The active view is the one that receives its own commands and whose state the menus show.
    lastActiveView = view;
    updateCommandStates();
}

void CKivApp::reportSocketError(const QString& caption, int code, SocketId socket) {
    if (frame)
        frame->reportSocketError(caption, code, socket);
}

CKivView* CKivApp::NewDocument() {
    // The kind must be read before createView, which resets `nextWindowKind` to Document. Only
    // Document windows get a number: Kiv1, then Kiv2; Local, Remote and lookup windows keep their
    // own titles, and numbers are never reused.
    const bool untitledDocument = nextWindowKind == WindowKind::Document;
    CKivView* view = createView();
    // New documents are named after the program and numbered: Kiv1, Kiv2, ...
    if (untitledDocument)
        view->kivDocument().setTitle(QStringLiteral("Kiv%1").arg(++untitledDocuments));
    return view;
}

CKivView* CKivApp::createView() {
    // The view takes the kind and the connection data meant for it; the next one is a Document
    // unless a command chooses otherwise again.
    CViewSetup setup;
    setup.kind = nextWindowKind;
    // The reset makes the staged kind good for one view only; File New then always gives a
    // Document.
    nextWindowKind = WindowKind::Document;
    setup.style = LoadStyleProfile(settings, setup.kind);
    if (setup.kind == WindowKind::Remote) {
        // The staged socket and address are exchanged for empty values, so a later Remote window
        // cannot adopt a connection that is already in use.
        setup.acceptedSocket = std::exchange(pendingSocket, kNoSocket);
        setup.peerAddress = std::exchange(pendingPeerAddress, QString());
        setup.peerName = pendingPeerName;
    }
    if (setup.kind == WindowKind::Finger || setup.kind == WindowKind::Whois) {
        // The lookup address and the referral flag are consumed in the same way, so the next
        // lookup starts fresh.
        setup.peerAddress = std::exchange(pendingPeerAddress, QString());
        setup.followReferrals = std::exchange(pendingFollowReferrals, false);
    }
    // The view exists before its child frame. OnInitialUpdate runs only after the frame has been
    // added to the MDI area, so the view starts inside its window.
    auto* view = new CKivView(*this, setup);
    auto* child = new CChildFrame(*this, view);
    frame->addChildWindow(child);
    view->OnInitialUpdate();
    view->setFocus();
    updateCommandStates();
    return view;
}

CKivView* CKivApp::OpenDocumentFile(const QString& path) {
    QFile file(path);
    QString problem;
    // The limit is 0xFFFFF bytes, i.e. 1,048,575: a file of 1,000,000 bytes opens, while one of
    // 1,048,576 bytes is refused with a warning.
    if (!file.open(QIODevice::ReadOnly))
        problem = QStringLiteral("Failed to open document.");
    else if (file.size() > kLargestDocument)
        problem = QStringLiteral("The file is too large to open.");
    if (!problem.isEmpty()) {
        CMessageBox::Show(
            {frame.get(), problem, QStringLiteral("Kiv"), QMessageBox::Ok, QMessageBox::Warning});
        // Null tells InitInstance and other callers that nothing was opened.
        return nullptr;
    }
    nextWindowKind = WindowKind::Document;
    CKivView* view = createView();
    view->kivDocument().OnOpenDocument(path, file.readAll());
    // The path is added to the recent list only once the document has been read into its view.
    recent->add(path);
    return view;
}

CKivView* CKivApp::newDocumentWindow() {
    nextWindowKind = WindowKind::Document;
    return NewDocument();
}

QString CKivApp::askSaveAsPath(const QString& suggestedPath) {
    // With no Save As question installed, the answer is always empty, which means cancelled.
    return askSaveFile ? askSaveFile(suggestedPath) : QString();
}

void CKivApp::documentSaved(const QString& path) {
    recent->add(path);
}

CDocumentPrinting& CKivApp::printing() {
    // The shared printer object is made the first time any printing command needs it.
    if (!documentPrinting)
        documentPrinting = std::make_unique<CDocumentPrinting>();
    return *documentPrinting;
}

void CKivApp::OpenRemoteWindow(bool prompt, SocketId acceptedSocket) {
    if (prompt) {
        QString address;
        QString nickname;
        // With no connect question installed, nothing opens, the same as a cancel.
        if (!askConnection || !askConnection(address, nickname))
            return;
        // A prompted window dials out itself, so any staged accepted socket is cleared.
        pendingSocket = kNoSocket;
        pendingPeerAddress = address;
        pendingPeerName = nickname;
    } else {
        pendingSocket = acceptedSocket;
    }
    // A Remote window always comes after the Local one, which is opened first when missing. For a
    // Local kind, createView leaves the pending peer data alone, so it survives to the Remote view
    // made next.
    if (!localWindowOpen()) {
        nextWindowKind = WindowKind::Local;
        NewDocument();
    }
    nextWindowKind = WindowKind::Remote;
    NewDocument();
}

void CKivApp::OpenLookupWindow(WindowKind kind) {
    LookupAddress address;
    if (!askLookup || !askLookup(kind, address))
        return;
    // The entry is staged as one joined string. When the host was defaulted, the lookup is told to
    // follow referrals.
    pendingPeerAddress = address.joined();
    pendingFollowReferrals = address.hostDefaulted;
    nextWindowKind = kind;
    NewDocument();
}

void CKivApp::RequestArrange(bool activateNext) {
    if (frame)
        PostRegisteredMessage(frame.get(), KIV_KM_AUTOTILE, activateNext ? 1 : 0, 0);
}

void CKivApp::Arrange(bool activateNext) {
    // With Auto Tile off, nothing is arranged, even when the next window was to be activated.
    if (!autoTileOn || !frame)
        return;
    if (activateNext)
        frame->mdiArea()->activateNextSubWindow();
    // Tiling goes through OnCommand, which also stores the direction; writeWindowSetting skips the
    // write when the stored value already matches.
    OnCommand(tileHorizontally ? Command::TileHorizontal : Command::TileVertical);
}

void CKivApp::CloseSplash() {
    // The splash is told only if it still exists.
    if (auto* window = qobject_cast<CSplashDialog*>(splash.data()))
        window->mainFrameActivationChanged();
}

// ---- what the main frame asks ---------------------------------------------------------------

QStringList CKivApp::recentFileNames() const {
    QStringList names;
    // Display names follow the order of the recent list.
    for (const QString& path : recent->files())
        names.append(CRecentFileList::displayName(path));
    return names;
}

void CKivApp::openDroppedFile(const QString& path) {
    OpenDocumentFile(path);
}

void CKivApp::localAddressFound() {
    // A result that arrives before the socket manager exists is ignored.
    if (!sockets)
        return;
    localAddress.text = sockets->localAddress();
    sockets->setLocalAddressKnown(true);
    localAddress.known = true;
    // The title change is posted to the local window; without one, the known address is still kept
    // for Copy Local IP.
    if (localWindow)
        PostSetTitle(localWindow, TitleForm::LocalAddressKnown);
}

void CKivApp::openRemoteWindow(SocketId connection) {
    OpenRemoteWindow(false, connection);
}

void CKivApp::openTransferWindow(SocketId connection) {
    // Entries for transfer windows that have closed are dropped first, so the list holds only live
    // windows.
    transfers.removeAll(nullptr);
    // receive may return null, in which case nothing is recorded or announced.
    if (CTransferWindow* transfer = CTransferWindow::receive(transferServices(), connection)) {
        transfers.append(transfer);
        Q_EMIT transferWindowOpened(transfer);
    }
}

void CKivApp::sendFileTo(const QString& peerAddress) {
    // Linux file names often have no extension: every file is offered.
    const QString path =
        askFileToSend
            ? askFileToSend()
            : QFileDialog::getOpenFileName(frame.get(), QStringLiteral("Select File to Send"),
                                           QString(), QStringLiteral("All Files (*)"));
    // A cancelled choice, or no socket manager, sends nothing.
    if (path.isEmpty() || !sockets)
        return;
    transfers.removeAll(nullptr);
    if (CTransferWindow* transfer = CTransferWindow::send(transferServices(), peerAddress, path)) {
        transfers.append(transfer);
        Q_EMIT transferWindowOpened(transfer);
    }
}

TransferServices CKivApp::transferServices() const {
    // The transfer window is handed references to the shared services, so they must outlive it;
    // ExitInstance discards transfers before the sockets go.
    return {*sockets, settings, *sounds, waits};
}

QList<CTransferWindow*> CKivApp::transferWindows() const {
    QList<CTransferWindow*> open;
    for (const QPointer<CTransferWindow>& transfer : transfers)
        if (transfer)
            open.append(transfer);
    return open;
}

void CKivApp::startAnswering(const QByteArray& header) {
    // The answering view is not known yet; setAnsweringView supplies it later.
    answeringMachine.answering = true;
    answeringMachine.text = header;
}

CKivView* CKivApp::answeringView() const {
    return answeringMachine.view;
}

void CKivApp::setAnsweringView(CKivView* view) {
    answeringMachine.view = view;
}

void CKivApp::answeringFinished() {
    // Clears all three parts of the answering state together, so answeringMachineBusy and
    // answerHeader never describe a finished answer.
    answeringMachine.answering = false;
    answeringMachine.view = nullptr;
    answeringMachine.text.clear();
}

QByteArray CKivApp::answeringMachineUserName() const {
    return EffectiveUserName(settings, kAnsweringMachineUserNameDefault);
}

// ---- commands -------------------------------------------------------------------------------

// Both window switches read as on when absent. A switch that already reads as wanted is not
// written: arranging the windows at start-up would otherwise make the key on a first run, only to
// store what its absence already says, and wait for the disk to do so.
void CKivApp::writeWindowSetting(const QString& valueName, bool on) {
    CSettingsKey key(settings);
    // A missing key counts as storing 1. On a first run, tiling horizontally reads 1 against on =
    // true and returns without creating the key. Switching Auto Tile off reads 1 against 0, so the
    // key is opened with create set and 0 is written.
    bool stored = true;
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, false)) {
        stored = key.ReadNumber(valueName, 1) != 0;
        key.Close();
    }
    if (stored == on)
        return;
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, true)) {
        key.WriteNumber(valueName, on ? 1 : 0);
        key.Close();
    }
}

CommandState CKivApp::commandState(int command) const {
    // The active view's own commands report the view's state.
    if (lastActiveView && lastActiveView->handlesCommand(command))
        return lastActiveView->commandState(command);
    CommandState state;
    // A view's own commands are greyed while no view is active.
    state.enabled = !CKivView::handlesCommand(command);
    switch (command) {
    case Command::LocalBroadcastWindow:
        state.enabled = !localWindowOpen();
        break;
    case Command::RemoteChatWindow:
        state.enabled = localWindowOpen();
        break;
    case Command::CopyLocalIp:
        state.enabled = localAddress.known;
        break;
    case Command::FileClose:
        state.enabled = frame && frame->mdiArea()->currentSubWindow();
        break;
    case Command::Print:
    case Command::PrintPreview:
        state.enabled = lastActiveView != nullptr;
        break;
    case Command::AnsweringMachine:
        state.checked = answeringMachine.on;
        break;
    case Command::SaveFontColorTabSettings:
        state.enabled = windowCount() > 0;
        break;
    case Command::AutoTile:
        state.checked = autoTileOn;
        break;
    default:
        break;
    }
    return state;
}

void CKivApp::OnCommand(int command) {
    // This mirrors commandState, so a command that shows as enabled is the one that runs.
    if (lastActiveView && lastActiveView->handlesCommand(command)) {
        lastActiveView->OnCommand(command);
        return;
    }
    switch (command) {
    case Command::LocalBroadcastWindow:
        nextWindowKind = WindowKind::Local;
        NewDocument();
        break;
    case Command::RemoteChatWindow:
        OpenRemoteWindow(true);
        break;
    case Command::FileNew:
        NewDocument();
        break;
    case Command::FingerWindow:
        OpenLookupWindow(WindowKind::Finger);
        break;
    case Command::WhoisWindow:
        OpenLookupWindow(WindowKind::Whois);
        break;
    case Command::FileOpen:
        // An empty path, from a cancel or from no open-file question being installed, opens
        // nothing.
        if (const QString path = askOpenFile ? askOpenFile() : QString(); !path.isEmpty())
            OpenDocumentFile(path);
        break;
    case Command::AppExit:
        frame->close();
        break;
    case Command::AutoTile:
        // The new switch is stored, then Arrange tiles at once if it was turned on, and does
        // nothing if it was turned off.
        autoTileOn = !autoTileOn;
        writeWindowSetting(kValueAutoTile, autoTileOn);
        Arrange(false);
        break;
    case Command::TileHorizontal:
    case Command::TileVertical:
        // Choosing a direction by hand stores it, so later automatic tiling uses the same one.
        tileHorizontally = command == Command::TileHorizontal;
        writeWindowSetting(kValueTileHorizontal, tileHorizontally);
        frame->tile(tileHorizontally);
        break;
    case Command::CloseAllRemoteWindows:
        // Remote, Finger and Whois windows are all closed as remote windows, one kind after
        // another.
        closeWindowsOfKinds(
            {int(WindowKind::Remote), int(WindowKind::Finger), int(WindowKind::Whois)});
        break;
    case Command::CloseAllDocumentWindows:
        CloseWindowsOfKind(int(WindowKind::Document));
        break;
    case Command::CloseAllWindows:
        CloseWindowsOfKind(-1);
        break;
    case Command::FileClose:
        if (QMdiSubWindow* child = frame->mdiArea()->currentSubWindow())
            child->close();
        break;
    case Command::CopyLocalIp:
        CopyLocalIP(localAddress.known, localAddress.text);
        break;
    case Command::Print:
        if (lastActiveView)
            printing().print(*lastActiveView, frame.get());
        break;
    case Command::PrintPreview:
        if (lastActiveView)
            printing().preview(*lastActiveView, frame.get());
        break;
    case Command::PrintSetup:
        printing().setup(frame.get());
        break;
    case Command::LocalUserName:
        CLocalUserNameDialog(settings, frame.get()).exec();
        break;
    case Command::DownloadPath:
        CDownloadPathDialog(settings, frame.get()).exec();
        break;
    case Command::Sounds:
        CSoundsDialog(*sounds, frame.get()).exec();
        break;
    case Command::SaveFontColorTabSettings:
        // The style of the window chosen last; with none chosen there is nothing to save.
        if (lastActiveView) {
            CSaveStyleDialog(settings, StyleProfilePartOf(lastActiveView->kind()),
                             lastActiveView->style().profile(), frame.get())
                .exec();
        }
        break;
    case Command::AppAbout:
        CAboutDialog(frame.get()).exec();
        break;
    case Command::AnsweringMachine:
        toggleAnsweringMachine();
        break;
    case Command::ForgetAllSettings:
        forgetAllSettings();
        break;
    default:
        // RecentFile1 to RecentFile4 map to list indices 0 to 3, so RecentFile3 opens
        // `files()[2]`. `value` gives an empty path past the end of a shorter list, and then
        // nothing opens.
        if (command >= Command::RecentFile1 && command <= Command::RecentFile4) {
            const QString path = recent->files().value(command - Command::RecentFile1);
            if (!path.isEmpty())
                OpenDocumentFile(path);
        }
        break;
    }
}

void CKivApp::toggleAnsweringMachine() {
    // An answer in progress is stopped by posting the kill-timer message to its view before the
    // state is cleared, whichever way the switch flips.
    if (answeringMachine.answering && answeringMachine.view)
        PostRegisteredMessage(answeringMachine.view, KIV_KM_KILLANSWERTIMER, 0, 0);
    answeringMachine.answering = false;
    answeringMachine.view = nullptr;
    answeringMachine.text.clear();
    answeringMachine.on = !answeringMachine.on;
    CSettingsKey key(settings);
    // The key is opened with create set, so the switch is always written, unlike the window
    // settings.
    if (key.Open(SettingsRoot::CurrentUser, kToolsKey, true)) {
        key.WriteNumber(kValueAnsweringMachine, answeringMachine.on ? 1 : 0);
        key.Close();
    }
}

void CKivApp::forgetAllSettings() {
    const auto answer = CMessageBox::Show(
        {frame.get(),
         QStringLiteral("This will erase ALL saved settings.\n\nThis includes fonts, colors, tab "
                        "stops, sounds,\nwindow positions and the address book.\n\nAre you "
                        "absolutely sure?"),
         QStringLiteral("Forget Settings"), QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question});
    // Settings are erased only on an explicit Yes; any other answer leaves them as they are.
    if (answer == QMessageBox::Yes)
        ForgetAllSettings(settings);
}
