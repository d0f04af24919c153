#pragma once

#include "base/CSlotTable.h"
#include "base/KivDurations.h"
#include "base/WindowKind.h"
#include "chat/CViewHost.h"
#include "frame/CMainFrameHost.h"
#include "lookup/LookupAddress.h"
#include "net/CSocketManager.h"
#include "net/SocketId.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CDocumentPrinting;
class CKivView;
class CTransferWindow;
struct TransferServices;
class CRecentFileList;
class CMainFrame;
class CSettingsStore;
class CSoundEvents;
class CSoundPlayer;

// The application object: brings Kiv up, owns the state that every window shares, and takes it
// down. Views and the main frame reach it only through their host interfaces; its services
// (settings, sounds, the socket manager) are passed in or owned here, so that tests can run two
// copies side by side.
class CKivApp : public QObject, public CViewHost, public CMainFrameHost {
    Q_OBJECT

public:
    // Asked when port 7001 cannot be listened on and Kiv cannot go on without it; true retries.
    using RetryQuestion = std::function<bool()>;
    // Told when port 7001 cannot be listened on while Kiv opens a document: it goes on as an
    // editor that takes no calls.
    using NoCallsWarning = std::function<void()>;
    // The connect dialog: fills in the address and the nickname; false when cancelled.
    using ConnectQuestion = std::function<bool(QString& address, QString& nickname)>;
    // The finger or whois dialog, for `kind` Finger or Whois: fills in the parsed entry; false
    // when cancelled.
    using LookupQuestion = std::function<bool(WindowKind kind, LookupAddress& address)>;
    // The open-file dialog: the chosen path, or empty when cancelled.
    using OpenFileQuestion = std::function<QString()>;
    // The Save As dialog, starting at the suggested path: the chosen path, or empty when
    // cancelled.
    using SaveFileQuestion = std::function<QString(const QString& suggestedPath)>;

    CKivApp(CSettingsStore& settings, CSoundPlayer& player,
            const CNetworkSettings& network = CNetworkSettings::fromEnvironment(),
            const KivDurations& durations = {});
    ~CKivApp() override;

    // Start-up; false ends the program. `arguments` excludes the program name.
    bool InitInstance(const QStringList& arguments);
    // Shutdown: closes the windows and every socket.
    int ExitInstance();
    // Ends Kiv as Exit does but asks nothing, for SIGTERM and its kind: every event loop ends at
    // once, so a question that is up returns unanswered and a later one does not wait; then
    // ExitInstance closes the windows and every connection as usual.
    void endWithoutQuestions();
    // True once Kiv is ending that way: its event loop must not run (any more).
    bool isEndingWithoutQuestions() const { return endingWithoutQuestions; }

    void PlayEventSound(const QString& eventName) override;
    // Carries out a menu command, accelerator or toolbar button: the active view's own commands
    // go to it, the rest are the application's.
    void OnCommand(int command) override;
    CommandState commandState(int command) const override;

    // The window table: every view enters itself when made and leaves when destroyed.
    bool AddWindow(CKivView* view);
    void RemoveWindow(CKivView* view);
    // Closes every view of `kind` (every view when kind is negative), in slot order.
    void CloseWindowsOfKind(int kind);
    int windowCount() const { return windowTable.count(); }
    int highestWindowSlot() const { return windowTable.highest(); }
    int windowSlotOf(CKivView* view) const { return windowTable.find(view); }

    // A new child window of the next window kind (Document unless a command chose another).
    CKivView* NewDocument();
    // Opens a text file as a Document window; reports a failure in a message box.
    CKivView* OpenDocumentFile(const QString& path);
    // With `prompt`, asks for the peer first; otherwise adopts the accepted connection.
    void OpenRemoteWindow(bool prompt, SocketId acceptedSocket = kNoSocket);
    // Asks for the address, then opens a finger or whois window (`kind` Finger or Whois).
    void OpenLookupWindow(WindowKind kind);
    // Asks the main frame to arrange the child windows (posted).
    void RequestArrange(bool activateNext) override;
    // Arranges at once: tiles when Auto Tile is on, activating the next child first if asked.
    void Arrange(bool activateNext) override;
    void CloseSplash() override;

    void setRetryQuestion(RetryQuestion question) { askRetryListening = std::move(question); }
    void setNoCallsWarning(NoCallsWarning warning) { warnNoCalls = std::move(warning); }
    void setConnectQuestion(ConnectQuestion question) { askConnection = std::move(question); }
    void setOpenFileQuestion(OpenFileQuestion question) { askOpenFile = std::move(question); }
    void setLookupQuestion(LookupQuestion question) { askLookup = std::move(question); }
    void setSaveFileQuestion(SaveFileQuestion question) { askSaveFile = std::move(question); }
    // Print, Print Preview and Print Setup, with the one printer they share (made when first
    // needed).
    CDocumentPrinting& printing();
    // Asks which file to send (Send...); an empty path when the user cancels.
    void setFileToSendQuestion(OpenFileQuestion question) { askFileToSend = std::move(question); }

    CSettingsStore& settingsStore() const { return settings; }
    CSocketManager* socketManager() const override { return sockets.get(); }
    CSoundEvents& soundEvents() const { return *sounds; }
    CMainFrame* mainFrame() const { return frame.get(); }
    SocketId listeningSocket() const { return listener; }
    const KivDurations& durations() const { return waits; }

    bool autoTile() const { return autoTileOn; }
    bool tileHorizontal() const { return tileHorizontally; }
    bool answeringMachineOn() const override { return answeringMachine.on; }
    bool answeringMachineBusy() const override { return answeringMachine.answering; }
    bool localWindowOpen() const { return localView() != nullptr; }
    bool localAddressKnown() const override { return localAddress.known; }
    QString localAddressText() const override { return localAddress.text; }
    CKivView* localView() const override { return localWindow; }
    QByteArray answerHeader() const override { return answeringMachine.text; }
    CKivView* answeringView() const override;
    std::chrono::milliseconds answeringMachineDuration() const override {
        return waits.answeringMachine;
    }
    QByteArray answeringMachineUserName() const override;
    void sendFileTo(const QString& peerAddress) override;
    // The transfer windows that are open, oldest first.
    QList<CTransferWindow*> transferWindows() const;
    CKivView* activeView() const { return lastActiveView; }
    CKivView* lastCreatedView() const { return newestView; }

Q_SIGNALS:
    // A transfer window has opened, on either side.
    void transferWindowOpened(CTransferWindow* transfer);

private:
    // What views ask of the application.
    void viewCreated(CKivView* view) override;
    void viewDestroyed(CKivView* view) override;
    void viewActivated(CKivView* view) override;
    void reportSocketError(const QString& caption, int code, SocketId socket) override;
    void setAnsweringView(CKivView* view) override;
    void answeringFinished() override;
    CKivView* newDocumentWindow() override;
    QString askSaveAsPath(const QString& suggestedPath) override;
    void documentSaved(const QString& path) override;

    // What the main frame asks of the application.
    QStringList recentFileNames() const override;
    void openDroppedFile(const QString& path) override;
    void localAddressFound() override;
    void openRemoteWindow(SocketId connection) override;
    void openTransferWindow(SocketId connection) override;
    void startAnswering(const QByteArray& header) override;

    // Closes the views of `kinds` (every view for a negative kind), or none when one stays open.
    void closeWindowsOfKinds(const QList<int>& kinds);
    // A new view of the next window kind in its child frame.
    CKivView* createView();
    void loadWindowAndToolSettings();
    bool openListeningSocket(bool startedWithFile);
    void writeWindowSetting(const QString& valueName, bool on);
    void toggleAnsweringMachine();
    TransferServices transferServices() const;
    void forgetAllSettings();
    void updateCommandStates();

    CSettingsStore& settings;
    std::unique_ptr<CSoundEvents> sounds;
    CNetworkSettings network;
    KivDurations waits;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CSocketManager> sockets;
    SocketId listener = kNoSocket;
    CSlotTable<CKivView*> windowTable;
    QPointer<QWidget> splash;
    RetryQuestion askRetryListening;
    NoCallsWarning warnNoCalls;
    ConnectQuestion askConnection;
    LookupQuestion askLookup;
    OpenFileQuestion askOpenFile;
    OpenFileQuestion askFileToSend;
    SaveFileQuestion askSaveFile;
    std::unique_ptr<CDocumentPrinting> documentPrinting;
    // Transfer windows are windows of their own; Kiv closes those still open when it ends.
    QList<QPointer<CTransferWindow>> transfers;
    std::unique_ptr<CRecentFileList> recent;

    bool endingWithoutQuestions = false;
    bool autoTileOn = true;
    bool tileHorizontally = true;
    struct AnsweringMachine {
        bool on = false;
        bool answering = false;
        QPointer<CKivView> view; // the Remote window it serves
        QByteArray text;
    } answeringMachine;
    struct LocalAddress {
        bool known = false;
        QString text;
    } localAddress;

    // The next view's kind and connection data; the view made next takes them.
    WindowKind nextWindowKind = WindowKind::Document;
    QString pendingPeerName;
    QString pendingPeerAddress;
    bool pendingFollowReferrals = false;
    SocketId pendingSocket = kNoSocket;

    int untitledDocuments = 0;
    CKivView* localWindow = nullptr;
    CKivView* lastActiveView = nullptr;
    CKivView* newestView = nullptr;
};
