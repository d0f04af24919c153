#pragma once

#include "net/SocketId.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

class CSocketManager;
class QSocketNotifier;

// One TCP endpoint, listening or connected, on a non-blocking system socket. It turns readiness
// into Kiv's socket events (SocketEvents.h), posted to its event window, keeps the bytes that
// have arrived in an inbound buffer and those that could not leave yet in a send queue, and
// offers the blocking reads, sends and tag waits of a transfer's worker thread. On the
// user-interface thread those waits keep the interface alive by handling events while they
// block; on a worker thread they block in poll(). Either way a cancel or a close ends them.
//
// Sockets are created, looked up, closed and deleted only through their CSocketManager.
class CManagedSocket : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultBufferSize = 1024;
    // The most that the inbound buffer holds: bytes received and not yet used by the owner.
    static constexpr int kInboundLimit = 64 * 1024;
    // The most that the send queue holds, on top of what the system's own buffers have taken:
    // room for three of the largest chat messages (a text of up to 1 MiB) and the typing behind
    // them. A peer that falls further behind than that is not reading, and is broken off.
    static constexpr qsizetype kSendQueueLimit = 4 * 1024 * 1024;

    ~CManagedSocket() override;

    SocketId id() const { return socketId; }

    int kind() const { return socketKind.load(); }
    bool broadcastMember() const { return isBroadcastMember.load(); }
    void setBroadcastMember(bool member) { isBroadcastMember = member; }
    bool dataReadyPending() const { return isDataReadyPending; }
    QObject* eventWindow() const { return eventTarget; }
    // A new event window is the connection's new owner: bytes already in the inbound buffer are
    // announced to it at the next re-arm.
    void setEventWindow(QObject* window);
    QObject* clientWindow() const { return clientTarget; }
    void setClientWindow(QObject* window) { clientTarget = window; }
    bool cancelRequested() const { return cancelFlag.load(); }
    bool peerAddressKnown() const { return isPeerAddressKnown; }
    void setPeerAddressKnown(bool known) { isPeerAddressKnown = known; }
    int bufferSize() const { return readChunkSize; }
    int callState() const { return protocolState; }
    void setCallState(int state) { protocolState = state; }
    QByteArray peerName() const { return remoteUserName; }
    void setPeerName(const QByteArray& name) { remoteUserName = name; }
    QString peerAddress() const { return remoteAddress; }
    // The local port, and the count of bytes received and not yet read (0 when closed).
    quint16 localPort();
    int bytesAvailable();
    // The peer's address, without any event; null when it cannot be had.
    QHostAddress peerHostAddress();

    // Bytes received and not yet used, oldest first. Whoever reads the connection owns it: the
    // user-interface thread, or a transfer's worker thread during its data phase. Every read
    // takes from it before it reads from the system, so bytes that arrived behind the last
    // message of one owner go to the next.
    QByteArray& inbound() { return inboundBytes; }
    // Moves what has arrived into the inbound buffer without waiting: at most `maxBytes`, and
    // never past kInboundLimit. Returns the count moved. The peer's close or a broken connection
    // is reported as ORV_SM_CLOSED once the bytes ahead of it have been moved.
    int readAvailable(int maxBytes);

    // Whether at least one byte waits to be read, in the inbound buffer or in the system.
    bool HasData();
    // Reads until `count` bytes have come into `buffer` (or, without `wait`, until nothing more is
    // available), the connection ends, or a cancel arrives. Returns the number of bytes read.
    int ReceiveExact(char* buffer, int count, bool wait);
    // Reads what has arrived, up to `count` bytes, in one read: from the inbound buffer when it
    // holds bytes, else from the system, waiting until at least one byte has come, the
    // connection ends, or a cancel arrives. Returns the number of bytes read, 0 when none came.
    // For a transfer's worker thread, which takes a stream in as large pieces as have arrived.
    int ReceiveSome(char* buffer, int count);
    // Sends all `count` bytes, waiting while the connection is full. Returns the number sent.
    // For a transfer's worker thread; never on a connection whose send queue is in use.
    int SendAll(const char* bytes, int count);
    // Sends one whole message without ever waiting; user-interface thread only. With nothing
    // queued it is written at once, in one write where the system takes it all; what the system
    // does not take waits in the send queue, behind which later messages wait in order, and
    // leaves when the connection can take more. A message that would take the queue past
    // kSendQueueLimit, or a failed write, breaks the connection: ORV_SM_CLOSED follows, with
    // NoBufferSpace or the write's error, once the bytes that arrived before have been read.
    // Returns false when the message was not taken: no open connection, or broken by it.
    bool QueueSend(const QByteArray& message);
    // Bytes in the send queue, not yet taken by the system.
    qsizetype queuedBytes() const { return outboundBytes; }
    // Discards stream bytes up to and including the first occurrence of `tag`. A zero byte ahead
    // of the tag hides it; the wait then ends only by its time-out. Bytes behind the tag stay in
    // the inbound buffer for the next read.
    bool WaitForTag(const QByteArray& tag, std::chrono::milliseconds timeout);
    // Fills peerAddress() and posts ORV_SM_GETREMOTEINFO.
    bool FindRemoteAddress();
    // Ends the pending data-ready notice. Data waiting in the system is announced again at once,
    // and so are buffered bytes that the present event window has not yet been told of; bytes
    // that it was told of (a message not yet whole) wait for more to arrive.
    void Rearm();
    // Makes the blocking operation under way (or the next one) give up.
    void Cancel();
    // Ends a connection whose peer broke the protocol: reports ORV_SM_CLOSED with
    // ConnectionAborted and shuts the connection down, so every read from now on returns at once.
    void Abort();

protected:
    bool event(QEvent* event) override;

private:
    friend class CSocketManager;
    enum class IoWait { Readable, Writable, DeadlineOnly };
    enum class WaitResult { Retry, Cancelled, TimedOut };
    // Read: bytes moved and the system may hold more; Emptied: bytes moved and the system held
    // no more at that moment.
    enum class FillResult { Read, Emptied, WouldBlock, Ended };
    class DescriptorUse;

    CManagedSocket(CSocketManager& owner, QObject* eventWindow, QObject* clientWindow);

    // Used by the manager.
    int listenOn(const QHostAddress& address, quint16 port);
    int connectTo(const QHostAddress& address, quint16 port);
    void connectToHost(const QString& host, quint16 port, const QHostAddress& fallback);
    void adoptAccepted(int descriptor);
    void closeConnection();
    void setKind(int kind) { socketKind = kind; }
    void setProbe(bool isProbe) { probe = isProbe; }
    bool isProbe() const { return probe; }

    // Readiness from the system.
    void onReadable();
    void onWritable();
    void acceptPending();
    void finishConnect(int error);
    void reportEndOfStream(int code);
    void reportReadFailure(int error);
    void onEndOfStream(int code);

    void post(QEvent::Type type, int code, SocketId about);
    void postFromAnyThread(QEvent::Type type, int code);

    WaitResult waitFor(IoWait what, const QDeadlineTimer& deadline, int descriptor);
    WaitResult waitOnEventLoop(IoWait what, const QDeadlineTimer& deadline);
    WaitResult waitInPoll(IoWait what, const QDeadlineTimer& deadline, int descriptor);
    int takeInbound(char* buffer, int count);
    int receiveOnce(int descriptor, char* buffer, int count, bool wait);
    bool consumeCancel();
    bool onOwnerThread() const;
    void afterUserInterfaceRead(int descriptor);
    void updateReadWatch();
    void updateWriteWatch();
    void createNotifiers(int descriptor);
    void deleteNotifiers();
    int peekOne(int descriptor, int* error);
    void noteEndingError(int error);
    bool systemHasData();
    void announceData();
    FillResult fillInbound(int descriptor, int maxBytes, int* moved);
    void flushOutbound();
    void breakConnection(int code);
    void dropOutbound();

    CSocketManager& manager;
    const SocketId socketId;
    std::atomic<int> socketKind{kSocketClosed};
    std::atomic<bool> isBroadcastMember{false};
    std::atomic<bool> cancelFlag{false};
    bool isDataReadyPending = false;
    QPointer<QObject> clientTarget;
    QPointer<QObject> eventTarget;
    bool isPeerAddressKnown = false;
    int readChunkSize = kDefaultBufferSize;
    int protocolState = 0;
    QByteArray remoteUserName;
    QString remoteAddress;
    QByteArray inboundBytes;
    bool inboundAnnounced = false; // the event window has had a notice since bytes were buffered
    bool probe = false;
    int activeOperations = 0; // guarded by the manager's table lock
    bool removed = false;     // likewise: out of the table, deleted when the last operation ends

    // Readiness bookkeeping, user-interface thread only. The read watch stays off while a
    // data-ready notice is out and data may still be unread, so that unread data never wakes the
    // event loop again and again; it is on otherwise, to see new data and the peer's close.
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    bool mayHoldUnreadData = false;
    bool endOfStreamReported = false;
    std::atomic<int> endingError{0}; // see noteEndingError
    bool connecting = false;
    int acceptRetryTimer = 0;

    // The send queue, user-interface thread only: whole messages, oldest first, the first of
    // them possibly begun. Broken: the queue has broken the connection off (brokenCode says
    // why); nothing more is sent, and the close is reported with that code.
    std::deque<QByteArray> outbound;
    qsizetype outboundBegun = 0; // bytes of the first message already written
    qsizetype outboundBytes = 0;
    bool sendBroken = false;
    int brokenCode = 0;

    // The descriptor may be used by a worker thread while the user-interface thread closes the
    // connection: closing shuts it down at once, which wakes every wait, and releases the
    // descriptor only when its last user is done with it.
    std::mutex descriptorMutex;
    int descriptor = -1;
    int wakeDescriptor = -1; // eventfd that wakes waits in poll() on a cancel
    int descriptorUsers = 0;
    bool closeDeferred = false;
};
