#include "app/CKivApp.h"

#include "app/CMessageBox.h"
#include "app/CRecentFileList.h"
#include "app/CommandIds.h"
#include "app/KivMessages.h"
#include "app/SoundEvents.h"
#include "chat/CKivView.h"
#include "frame/CAboutDialog.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CSplashDialog.h"
#include "identity/CLocalUserNameDialog.h"
#include "identity/CopyLocalIP.h"
#include "net/CConnectDialog.h"
#include "net/SocketEvents.h"
#include "res/KivIcons.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/ForgetAllSettings.h"
#include "settings/SettingsPaths.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QStatusBar>
#include <QToolBar>

namespace {

bool askRetryInMessageBox() {
    return CMessageBox::Show({nullptr,
                              QStringLiteral("Unable to create a listening socket.\n"
                                             "Kiv cannot continue without one."),
                              QStringLiteral("Kiv Socket Error"),
                              QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Critical}) ==
           QMessageBox::Retry;
}

void warnNoCallsInMessageBox() {
    CMessageBox::Show({nullptr,
                       QStringLiteral("Unable to create a listening socket.\n"
                                      "Kiv cannot answer any incoming calls without one."),
                       QStringLiteral("Kiv Socket Error"), QMessageBox::Ok, QMessageBox::Critical});
}

// Documents are plain text; larger files than an edit control holds are not opened.
constexpr qint64 kLargestDocument = 0xFFFFF;

} // namespace

CKivApp::CKivApp(CSettingsStore& store, CSoundPlayer& player,
                 const CNetworkSettings& networkSettings)
    : settings(store), sounds(std::make_unique<CSoundEvents>(store, player)),
      network(networkSettings), askRetryListening(askRetryInMessageBox),
      warnNoCalls(warnNoCallsInMessageBox) {
    askConnection = [this](QString& address, QString& nickname) {
        CConnectDialog dialog(settings, frame.get());
        dialog.setInformationBox([](QWidget* owner, const QString& caption, const QString& text) {
            CMessageBox::Show({owner, text, caption, QMessageBox::Ok, QMessageBox::Information});
        });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        address = dialog.address();
        nickname = dialog.nickname();
        return true;
    };
    askOpenFile = [this] {
        return QFileDialog::getOpenFileName(
            frame.get(), QString(), QString(),
            QStringLiteral("Kiv Text Files (*.kiv *.txt);;Readme Files (*.me *.1st readme*);;"
                           "All Files (*)"));
    };
    const QFileInfo database(store.databasePath());
    recent = std::make_unique<CRecentFileList>(database.dir().filePath(QStringLiteral("kiv.ini")));
}

CKivApp::~CKivApp() {
    ExitInstance();
}

bool CKivApp::InitInstance(const QStringList& arguments) {
    const bool startedWithFile = !arguments.isEmpty();
    loadWindowAndToolSettings();
    sounds->SetUpFirstRun();
    QGuiApplication::setWindowIcon(KivIcons::application());
    frame = std::make_unique<CMainFrame>(*this);
    if (!startedWithFile) {
        nextWindowKind = WindowKind::Local;
        NewDocument();
    } else if (!OpenDocumentFile(arguments.first())) {
        return false;
    }
    frame->show();
    splash = CSplashDialog::showSplash(durations.splash);
    sockets = std::make_unique<CSocketManager>(frame.get(), frame.get(), network);
    frame->startCallSetup();
    if (!openListeningSocket(startedWithFile))
        return false;
    if (!startedWithFile)
        sockets->FindLocalAddress();
    frame->updateCommandStates();
    return true;
}

int CKivApp::ExitInstance() {
    delete splash.data();
    frame.reset(); // the views and the call set-up go first: they use the sockets
    sockets.reset();
    listener = kNoSocket;
    return 0;
}

void CKivApp::PlayEventSound(const QString& eventName) {
    sounds->PlayEventSound(eventName);
}

void CKivApp::loadWindowAndToolSettings() {
    CSettingsKey key(settings);
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, false)) {
        autoTile = key.ReadNumber(kValueAutoTile, 1) != 0;
        tileHorizontal = key.ReadNumber(kValueTileHorizontal, 1) != 0;
        key.Close();
    } else {
        autoTile = tileHorizontal = true;
    }
    answeringMachineOn = false;
    if (key.Open(SettingsRoot::CurrentUser, kToolsKey, false)) {
        answeringMachineOn = key.ReadNumber(kValueAnsweringMachine, 0) != 0;
        key.Close();
    }
}

// Kiv started without a file exists to take calls: without the listening socket it asks whether
// to try again or end. Started with a file, it only warns and goes on as an editor.
bool CKivApp::openListeningSocket(bool startedWithFile) {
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

// ---- the window table -----------------------------------------------------------------------

bool CKivApp::AddWindow(CKivView* view) {
    return windowTable.add(view) > 0;
}

void CKivApp::RemoveWindow(CKivView* view) {
    windowTable.remove(view);
}

void CKivApp::CloseWindowsOfKind(int kind) {
    if (windowTable.count() <= 0)
        return;
    for (int slot = 1; slot <= windowTable.highest(); ++slot) {
        CKivView* view = windowTable.at(slot);
        if (!view || (kind >= 0 && int(view->kind()) != kind))
            continue;
        if (auto* child = qobject_cast<CChildFrame*>(view->parentWidget()))
            child->close();
    }
}

CKivView* CKivApp::NewDocument() {
    auto* view = new CKivView(*this);
    auto* child = new CChildFrame(*this, view);
    frame->addChildWindow(child);
    view->OnInitialUpdate();
    view->setFocus();
    return view;
}

CKivView* CKivApp::OpenDocumentFile(const QString& path) {
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::ReadOnly))
        problem = QStringLiteral("Failed to open document.");
    else if (file.size() > kLargestDocument)
        problem = QStringLiteral("The file is too large to open.");
    if (!problem.isEmpty()) {
        CMessageBox::Show(
            {frame.get(), problem, QStringLiteral("Kiv"), QMessageBox::Ok, QMessageBox::Warning});
        return nullptr;
    }
    nextWindowKind = WindowKind::Document;
    CKivView* view = NewDocument();
    // Documents are Kiv's single-byte text: every byte is one character.
    view->setPlainText(QString::fromLatin1(file.readAll()));
    view->document()->setModified(false);
    view->kivDocument().setTitle(QFileInfo(file).fileName());
    recent->add(path);
    return view;
}

void CKivApp::OpenRemoteWindow(bool prompt, SocketId acceptedSocket) {
    if (prompt) {
        QString address;
        QString nickname;
        if (!askConnection || !askConnection(address, nickname))
            return;
        pendingSocket = kNoSocket;
        pendingPeerAddress = address;
        pendingPeerName = nickname;
    } else {
        pendingSocket = acceptedSocket;
    }
    if (!localWindowOpen) {
        nextWindowKind = WindowKind::Local;
        NewDocument();
    }
    nextWindowKind = WindowKind::Remote;
    NewDocument();
}

void CKivApp::RequestArrange(bool activateNext) {
    if (frame)
        PostRegisteredMessage(frame.get(), KIV_KM_AUTOTILE, activateNext ? 1 : 0, 0);
}

void CKivApp::Arrange(bool activateNext) {
    if (!autoTile || !frame)
        return;
    if (activateNext)
        frame->mdiArea()->activateNextSubWindow();
    OnCommand(tileHorizontal ? Command::TileHorizontal : Command::TileVertical);
}

void CKivApp::CloseSplash() {
    if (auto* window = qobject_cast<CSplashDialog*>(splash.data()))
        window->mainFrameActivationChanged();
}

// ---- commands -------------------------------------------------------------------------------

void CKivApp::writeWindowSetting(const QString& valueName, bool on) {
    CSettingsKey key(settings);
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, true)) {
        key.WriteNumber(valueName, on ? 1 : 0);
        key.Close();
    }
}

void CKivApp::OnCommand(int command) {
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
    case Command::FileOpen:
        if (const QString path = askOpenFile ? askOpenFile() : QString(); !path.isEmpty())
            OpenDocumentFile(path);
        break;
    case Command::AppExit:
        frame->close();
        break;
    case Command::AutoTile:
        autoTile = !autoTile;
        writeWindowSetting(kValueAutoTile, autoTile);
        Arrange(false);
        break;
    case Command::TileHorizontal:
    case Command::TileVertical:
        tileHorizontal = command == Command::TileHorizontal;
        writeWindowSetting(kValueTileHorizontal, tileHorizontal);
        frame->tile(tileHorizontal);
        break;
    case Command::Cascade:
        frame->mdiArea()->cascadeSubWindows();
        break;
    case Command::ArrangeIcons:
        frame->arrangeIcons();
        break;
    case Command::NextPane:
        frame->mdiArea()->activateNextSubWindow();
        break;
    case Command::PreviousPane:
        frame->mdiArea()->activatePreviousSubWindow();
        break;
    case Command::CloseAllRemoteWindows:
        CloseWindowsOfKind(int(WindowKind::Remote));
        CloseWindowsOfKind(int(WindowKind::Finger));
        CloseWindowsOfKind(int(WindowKind::Whois));
        break;
    case Command::CloseAllDocumentWindows:
        CloseWindowsOfKind(int(WindowKind::Document));
        break;
    case Command::CloseAllWindows:
        CloseWindowsOfKind(-1);
        break;
    case Command::FileClose:
        if (QMdiSubWindow* child = frame->mdiArea()->activeSubWindow())
            child->close();
        break;
    case Command::Copy:
        if (activeView)
            activeView->copy();
        break;
    case Command::CopyLocalIp:
        CopyLocalIP(localAddressKnown, localAddressText);
        break;
    case Command::LocalUserName:
        CLocalUserNameDialog(settings, frame.get()).exec();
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
    case Command::ViewToolbar:
        if (QToolBar* bar = frame->findChild<QToolBar*>())
            bar->setVisible(!bar->isVisible());
        break;
    case Command::ViewStatusBar:
        frame->statusBar()->setVisible(!frame->statusBar()->isVisible());
        break;
    default:
        if (command >= Command::RecentFile1 && command <= Command::RecentFile4) {
            const QString path = recent->files().value(command - Command::RecentFile1);
            if (!path.isEmpty())
                OpenDocumentFile(path);
        }
        break;
    }
}

void CKivApp::toggleAnsweringMachine() {
    if (answeringMachineAnswering && answeringMachineView)
        PostRegisteredMessage(answeringMachineView, KIV_KM_KILLANSWERTIMER, 0, 0);
    answeringMachineAnswering = false;
    answeringMachineView = nullptr;
    answeringMachineText.clear();
    answeringMachineOn = !answeringMachineOn;
    CSettingsKey key(settings);
    if (key.Open(SettingsRoot::CurrentUser, kToolsKey, true)) {
        key.WriteNumber(kValueAnsweringMachine, answeringMachineOn ? 1 : 0);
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
    if (answer == QMessageBox::Yes)
        ForgetAllSettings(settings);
}
