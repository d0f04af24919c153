#pragma once

/*
 * The call set-up handshake on a fresh connection to a callee's port 7001 (encodings in
 * WireFormat.h):
 *
 *   answerer -> caller   KHIAM  4B 48 49 41 4D, text: the answerer's user name
 *   caller -> answerer   KRIAM  4B 52 49 41 4D, integer call kind (1 chat, 3 file transfer),
 *                               text: the caller's user name
 *   answerer -> caller   KHKIV  4B 48 4B 49 56, integer answer (1 accepted, 0 refused)
 *
 *   e.g. KHIAM from "Ann":   4B 48 49 41 4D 03 00 00 00 41 6E 6E
 *        KRIAM chat, "":     4B 52 49 41 4D 01 00 00 00 00 00 00 00
 *        KHKIV accepted:     4B 48 4B 49 56 01 00 00 00
 *
 * Each side looks for the tag it expects, skipping any bytes ahead of it, only once bytes have
 * arrived; a name longer than kMaxPeerNameLength breaks the connection.
 *
 * Connection call states: 0 new; 1 answerer sent KHIAM and waits for KRIAM; 2 caller connected
 * and waits for KHIAM; 3 caller sent KRIAM and waits for KHKIV; 4 the call is established and
 * the connection belongs to its chat or transfer window.
 */

#include "base/KivDurations.h"
#include "net/SocketId.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class CSettingsStore;
class CSocketManager;
class CSoundEvents;
class QEvent;

// What the main frame provides to the call set-up. Every call happens on the user-interface
// thread, from inside CCallSetup::handleSocketEvent.
class CCallSetupHost {
public:
    virtual ~CCallSetupHost() = default;

    // Shows the incoming call prompt modally with the caller's name; true when the user accepts.
    // Events keep being handled while it is open, so other calls can arrive meanwhile.
    virtual bool askIncomingCall(const QByteArray& callerName) = 0;
    // Asks whether to take a file from the caller; true to accept. Until the incoming file prompt
    // exists, every file is refused.
    virtual bool askIncomingFile(const QByteArray& callerName);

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
// caller that does not hang up within refusedCallLinger is closed and removed too.
class CCallSetup : public QObject {
    Q_OBJECT

public:
    static constexpr int kChatCall = 1;
    static constexpr int kFileCall = 3;
    static constexpr int kMaxPeerNameLength = 255;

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

    // The answering machine's time stamp for a call taken at `when`, e.g.
    // "Connection requested on Mon, Dec 07, 2026  9:05 AM\r\n\r\n", in English whatever the locale.
    static QByteArray answerHeader(const QDateTime& when);
    // The stored "LocalUserName", or `defaultName` when it is absent or empty.
    static QByteArray effectiveUserName(CSettingsStore& settings, const QByteArray& defaultName);

private:
    void onAccepted(SocketId id);
    void onConnected(SocketId id);
    void onDataReady(SocketId id);
    void onClosed(SocketId id);
    void answerCall(SocketId id);
    void readAnswererName(SocketId id);
    void readAnswer(SocketId id);
    void failCall(SocketId id);
    // Whether to take the call; *byMachine tells that the answering machine takes it.
    bool decide(int callKind, const QByteArray& callerName, bool* byMachine);
    bool readInteger(SocketId id, qint32* value);

    bool ownedByMainFrame(SocketId id) const;
    void postSetTitle(SocketId id, int form);
    void closeConnection(SocketId id);
    void removeFromTable(SocketId id);
    void lingerAfterRefusal(SocketId id);

    CSocketManager& sockets;
    CSettingsStore& settings;
    CSoundEvents& sounds;
    CCallSetupHost& host;
    QPointer<QObject> mainFrame;
    const KivDurations durations;
    Clock clock;

    // Refused calls waiting for the caller to hang up.
    QSet<SocketId> lingering;
};
