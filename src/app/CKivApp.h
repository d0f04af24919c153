#pragma once

#include "app/CSlotTable.h"
#include "app/KivDurations.h"
#include "app/WindowKind.h"
#include "net/CSocketManager.h"
#include "net/SocketId.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CKivView;
class CRecentFileList;
class CMainFrame;
class CSettingsStore;
class CSoundEvents;
class CSoundPlayer;

// The application object: brings Kiv up, owns the state that every window shares, and takes it
// down. Its services (settings, sounds, the socket manager) are passed in or owned here, so that
// tests can run two copies side by side.
class CKivApp : public QObject {
    Q_OBJECT

public:
    // Asked when port 7001 cannot be listened on and Kiv cannot go on without it; true retries.
    using RetryQuestion = std::function<bool()>;
    // Told when port 7001 cannot be listened on while Kiv opens a document: it goes on as an
    // editor that takes no calls.
    using NoCallsWarning = std::function<void()>;
    // The connect dialog: fills in the address and the nickname; false when cancelled.
    using ConnectQuestion = std::function<bool(QString& address, QString& nickname)>;
    // The open-file dialog: the chosen path, or empty when cancelled.
    using OpenFileQuestion = std::function<QString()>;

    CKivApp(CSettingsStore& settings, CSoundPlayer& player,
            const CNetworkSettings& network = CNetworkSettings::fromEnvironment());
    ~CKivApp() override;

    // Start-up; false ends the program. `arguments` excludes the program name.
    bool InitInstance(const QStringList& arguments);
    // Shutdown: closes the windows and every socket.
    int ExitInstance();

    void PlayEventSound(const QString& eventName);
    // Carries out a menu command, accelerator or toolbar button.
    void OnCommand(int command);

    // The window table: every view enters itself when made and leaves when destroyed.
    bool AddWindow(CKivView* view);
    void RemoveWindow(CKivView* view);
    // Closes every view of `kind` (every view when kind is negative), in slot order.
    void CloseWindowsOfKind(int kind);
    int windowCount() const { return windowTable.count(); }
    int highestWindowSlot() const { return windowTable.highest(); }
    int windowSlotOf(CKivView* view) const { return windowTable.find(view); }

    // A new child window of kind nextWindowKind.
    CKivView* NewDocument();
    // Opens a text file as a Document window; reports a failure in a message box.
    CKivView* OpenDocumentFile(const QString& path);
    CRecentFileList& recentFiles() const { return *recent; }
    // With `prompt`, asks for the peer first; otherwise adopts the accepted connection.
    void OpenRemoteWindow(bool prompt, SocketId acceptedSocket = kNoSocket);
    // Asks the main frame to arrange the child windows (posted).
    void RequestArrange(bool activateNext);
    // Arranges at once: tiles when Auto Tile is on, activating the next child first if asked.
    void Arrange(bool activateNext);
    void CloseSplash();

    void setRetryQuestion(RetryQuestion question) { askRetryListening = std::move(question); }
    void setNoCallsWarning(NoCallsWarning warning) { warnNoCalls = std::move(warning); }
    void setConnectQuestion(ConnectQuestion question) { askConnection = std::move(question); }
    void setOpenFileQuestion(OpenFileQuestion question) { askOpenFile = std::move(question); }
    void setSplash(QWidget* splashWindow) { splash = splashWindow; }

    CSettingsStore& settingsStore() const { return settings; }
    CSocketManager* socketManager() const { return sockets.get(); }
    CSoundEvents& soundEvents() const { return *sounds; }
    CMainFrame* mainFrame() const { return frame.get(); }
    SocketId listeningSocket() const { return listener; }

    // The waiting times every window uses; tests shorten them.
    KivDurations durations;

    bool autoTile = true;
    bool tileHorizontal = true;
    bool answeringMachineOn = false;
    bool answeringMachineAnswering = false;
    QPointer<CKivView> answeringMachineView;
    QByteArray answeringMachineText;
    bool localAddressKnown = false;
    QString localAddressText;
    bool localWindowOpen = false;
    WindowKind nextWindowKind = WindowKind::Document;
    CKivView* localView = nullptr;
    CKivView* activeView = nullptr;
    CKivView* lastCreatedView = nullptr;
    QString pendingPeerName;
    QString pendingPeerAddress;
    SocketId pendingSocket = kNoSocket;

private:
    void loadWindowAndToolSettings();
    bool openListeningSocket(bool startedWithFile);
    void writeWindowSetting(const QString& valueName, bool on);
    void toggleAnsweringMachine();
    void forgetAllSettings();

    CSettingsStore& settings;
    std::unique_ptr<CSoundEvents> sounds;
    CNetworkSettings network;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CSocketManager> sockets;
    SocketId listener = kNoSocket;
    CSlotTable<CKivView*> windowTable;
    QPointer<QWidget> splash;
    RetryQuestion askRetryListening;
    NoCallsWarning warnNoCalls;
    ConnectQuestion askConnection;
    OpenFileQuestion askOpenFile;
    std::unique_ptr<CRecentFileList> recent;
};
