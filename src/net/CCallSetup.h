#pragma once

/*
 * The call set-up handshake (its messages, byte by byte, are in HandshakeMessage.h):
 *
 *   answerer -> caller   KHIAM  name                 4B 48 49 41 4D  len  name bytes
 *   caller -> answerer   KRIAM  call kind, name      4B 52 49 41 4D  kind  len  name bytes
 *   answerer -> caller   KHKIV  answer (1 yes, 0 no) 4B 48 4B 49 56  answer
 *
 * Each connection's bytes are collected as they arrive and a message is acted on once it is
 * whole; nothing here waits for a peer. Each connection has its own time limit: 90 seconds from
 * the first byte of an awaited message, and on the answering side also 90 seconds for a caller
 * that sends nothing at all after KHIAM. A name longer than kMaxPeerNameLength is refused.
 *
 * Connection call states: 0 new; 1 answerer sent KHIAM and waits for KRIAM; 2 caller connected
 * and waits for KHIAM; 3 caller sent KRIAM and waits for KHKIV; 4 the call is established and
 * the connection belongs to its chat or transfer window.
 */

#include "base/KivDurations.h"
#include "net/CHandshakeReader.h"
#include "net/SocketId.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

// The call state of a connection whose call has been accepted (see above).
inline constexpr int kCallEstablished = 4;

enum class TitleForm : int;
class CSettingsStore;
class CSocketManager;
class CSoundEvents;
class QEvent;
class QTimerEvent;

// What the main frame provides to the call set-up. Every call happens on the user-interface
// thread, from inside CCallSetup::handleSocketEvent.
class CCallSetupHost {
public:
    // Called once with the user's answer: true to take the call.
    using Answer = std::function<void(bool accept)>;

    virtual ~CCallSetupHost() = default;

    // Shows the incoming call prompt with the caller's name and returns at once; `answer` comes
    // when the user answers or the prompt times out. Several prompts may be open at a time.
    virtual void askIncomingCall(const QByteArray& callerName, Answer answer) = 0;
    // Asks whether to take a file from the caller, likewise. Until the incoming file prompt
    // exists, every file is refused.
    virtual void askIncomingFile(const QByteArray& callerName, Answer answer);

    // Opens a Remote window for an accepted chat connection. The new window adopts it: it
    // becomes the connection's event and client window and makes it a broadcast member.
    virtual void openRemoteWindow(SocketId connection) = 0;
    // Opens the receiving transfer window for an accepted file connection, which adopts it.
    // Only called after askIncomingFile accepted.
    virtual void openTransferWindow(SocketId connection);

    // Replaces the text of the status bar's message pane.
    virtual void showStatusText(const QString& text) = 0;

    // The answering machine: whether it is switched on, whether it is already answering a call,
    // and taking a call (sets its answering flag and its message text to `header`).
    virtual bool answeringMachineOn() const = 0;
    virtual bool answeringMachineBusy() const = 0;
    virtual void startAnswering(const QByteArray& header) = 0;
};

// Runs the handshake of both sides for the connections whose events go to the main frame: all of
// the answering side (chat and file calls), and the calling side of chat calls. The main frame
// owns it and forwards every socket event it receives to handleSocketEvent.
//
// Connections that end or are refused while no other window holds them (their client window is
// the main frame) are removed from the socket table, so that they do not keep a slot; a refused
// caller that does not hang up within refusedCallLinger is closed and removed too. At most
// kMaxSetupsPerAddress connections from one address are in set-up at a time; further ones are
// closed at once, so that one host cannot fill the socket table.
class CCallSetup : public QObject {
    Q_OBJECT

public:
    static constexpr int kChatCall = 1;
    static constexpr int kFileCall = 3;
    static constexpr int kMaxPeerNameLength = 4096;
    static constexpr int kMaxSetupsPerAddress = 32;
    // The most read from one connection per data-ready notice, so that a fast peer cannot keep
    // the others waiting.
    static constexpr int kReadPerNotice = 16 * 1024;

    static const QString kUnableToConnectText; // "Unable to establish remote connection"
    static const QString kRefusedText;         // "Remote user refused connection"
    static const QByteArray kAnswererDefaultName;
    static const QByteArray kCallerDefaultName;

    using Clock = std::function<QDateTime()>;

    // `mainFrame` is the window that receives the set-up events (the manager's default event and
    // client window). `clock` gives the local time of an answered call; by default, now.
    CCallSetup(CSocketManager& sockets, CSettingsStore& settings, CSoundEvents& sounds,
               CCallSetupHost& host, QObject* mainFrame, const KivDurations& durations = {},
               Clock clock = {});
    ~CCallSetup() override;

    // Handles ORV_SM_ACCEPTED, ORV_SM_CONNECTED, ORV_SM_DATAREADY, ORV_SM_CLOSED and
    // ORV_SM_NOTCONNECTED; true for those, false for any other event.
    bool handleSocketEvent(QEvent* event);
    // Whether an ORV_SM_ERROR with `code` about `connection` is the end of a connection in call
    // set-up. Such an error shows nothing: the ORV_SM_CLOSED that follows ends the call.
    bool isEndOfCallSetup(int code, SocketId connection) const;
    // The connections whose handshake is under way.
    int connectionsInSetUp() const { return static_cast<int>(setups.size()); }

    // The answering machine's time stamp for a call taken at `when`, e.g.
    // "Connection requested on Mon, Dec 07, 2026  9:05 AM\r\n\r\n", in English whatever the locale.
    static QByteArray answerHeader(const QDateTime& when);
    // The stored "LocalUserName", or `defaultName` when it is absent or empty.
    static QByteArray effectiveUserName(CSettingsStore& settings, const QByteArray& defaultName);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Phase {
        Reading,  // collecting the awaited message
        Asking,   // a prompt is open; the connection's notice stays out until the answer
        Draining, // refused for a name too long: what still comes is thrown away
    };
    // One connection in call set-up.
    struct Setup {
        CHandshakeReader reader;
        Phase phase = Phase::Reading;
        bool answering = false;
        QHostAddress peer;           // the answering side's caller, for the per-address limit
        int limitTimer = 0;          // the running time limit, if any
        bool limitIsTagWait = false; // else the limit for a caller that sends nothing
    };

    void onAccepted(SocketId id);
    void onConnected(SocketId id);
    void onDataReady(SocketId id);
    void onClosed(SocketId id);
    void onTimeOut(SocketId id);
    void readMessages(SocketId id);
    void onMessage(SocketId id, const HandshakeMessage& message);
    void onCallerIntroduced(SocketId id, qint32 callKind, const QByteArray& callerName);
    void onAnswererIntroduced(SocketId id);
    void onAnswer(SocketId id, qint32 answer);
    void onNameTooLong(SocketId id);
    void ask(SocketId id, qint32 callKind, const QByteArray& callerName);
    void onPromptAnswered(SocketId id, qint32 callKind, bool accept);
    void answerCall(SocketId id, qint32 callKind, bool accept, bool byMachine);
    void failCall(SocketId id);
    void send(SocketId id, const HandshakeMessage& message);
    void expect(SocketId id, HandshakeMessage::Type type);
    void startLimit(Setup& setup, bool tagWait);
    void stopLimit(Setup& setup);
    int setupsFrom(const QHostAddress& peer) const;

    bool ownedByMainFrame(SocketId id) const;
    void postSetTitle(SocketId id, TitleForm form);
    void closeConnection(SocketId id);
    void endSetup(SocketId id);
    void lingerAfterRefusal(SocketId id);

    CSocketManager& sockets;
    CSettingsStore& settings;
    CSoundEvents& sounds;
    CCallSetupHost& host;
    QPointer<QObject> mainFrame;
    const KivDurations durations;
    Clock clock;

    QHash<SocketId, Setup> setups;
    // Refused calls waiting for the caller to hang up.
    QSet<SocketId> lingering;
};
