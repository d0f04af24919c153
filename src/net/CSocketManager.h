#pragma once

#include "base/CSlotTable.h"
#include "net/SocketId.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <mutex>

class CManagedSocket;

// Where this copy's sockets live on the network.
struct CNetworkSettings {
    // When set, the listening sockets, the local address probe and every outgoing connection
    // bind to this address, so that several copies can share one computer.
    QHostAddress bindAddress;
    quint16 firstProbePort = 7100;
    quint16 lastProbePort = 7999;

    // KIV_BIND_ADDRESS, when it holds an IPv4 address; otherwise every local address.
    static CNetworkSettings fromEnvironment();
};

// Owns every socket of the program in a table of 255 slots, and is the only way to make, find,
// use and discard them. Every operation takes a socket's id and first checks that the socket is
// still in the table; an id that is not (removed, or never entered) makes the operation do nothing
// and return its "nothing" value. It also finds the local computer's address by calling itself.
class CSocketManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kSlots = CSlotTable<CManagedSocket*>::kSlots;
    // Every copy listens for calls and file transfers on this port and calls peers on it.
    static constexpr quint16 kKivPort = 7001;

    CSocketManager(QObject* eventWindow, QObject* clientWindow = nullptr,
                   const CNetworkSettings& settings = CNetworkSettings::fromEnvironment());
    ~CSocketManager() override;

    QObject* eventWindow() const { return defaultEventWindow; }
    QObject* clientWindow() const { return defaultClientWindow; }
    QHostAddress bindAddress() const { return network.bindAddress; }

    // Kind 1: a listening socket on `port` (host and broadcastMember unused). Kind 2: a connection
    // to `host` (dotted address or host name; names are looked up without blocking) and `port`.
    // A window given as none takes the manager's default. Returns the new socket's id, or none.
    SocketId CreateSocket(int kind, quint16 port, const QString& host = QString(),
                          QObject* eventWindow = nullptr, QObject* clientWindow = nullptr,
                          bool broadcastMember = false);
    bool IsInTable(SocketId id) const;
    bool IsOpen(SocketId id) const;
    // Clears the socket's windows, ends its waits and closes it; it stays in the table.
    void CloseSocket(SocketId id);
    // Takes the socket out of the table and deletes it once no operation is using it.
    void RemoveSocket(SocketId id);
    // The socket object, for reading and setting its fields; valid until control returns to the
    // event loop or a wait. Null when the id is not in the table.
    CManagedSocket* socket(SocketId id) const;

    int ReceiveBytes(SocketId id, char* buffer, int count, bool wait);
    // Reads what has arrived, up to `count` bytes, waiting for at least one (see
    // CManagedSocket::ReceiveSome); 0 when none can come. For a transfer's worker thread.
    int ReceiveSome(SocketId id, char* buffer, int count);
    // Reads `count` bytes as text, up to its first zero byte. A count below 1 reads whatever is
    // waiting, up to the socket's buffer size, without waiting. A count above `maxLength` is
    // taken as a broken connection: nothing is read and the connection is aborted.
    QByteArray ReceiveText(SocketId id, int count, bool wait, int maxLength);
    // Reads a text field: its length, then that many bytes (none for a length below 1). A length
    // above `maxLength` aborts the connection and sets *ok to false.
    QByteArray ReceiveTextField(SocketId id, int maxLength, bool* ok = nullptr);
    // Reads 4 bytes, waiting for them; 0 unless all 4 came.
    qint32 ReceiveInteger(SocketId id);
    bool WaitForTag(SocketId id, const QByteArray& tag, std::chrono::milliseconds timeout);
    bool RearmDataReady(SocketId id);

    // Without `broadcast`, SendAll: the send waits while the connection is full (a transfer's
    // worker). With `broadcast`, the bytes are queued (QueueBroadcast) and `id` is not used; the
    // result is then `count` whatever happened.
    int SendBytes(SocketId id, const char* bytes, int count, bool broadcast);
    int SendText(SocketId id, const QByteArray& text, bool broadcast);
    int SendLine(SocketId id, const QByteArray& text, bool broadcast);
    bool SendInteger(SocketId id, qint32 value, bool broadcast);
    // Sends one whole message on the user-interface thread without waiting for the peer (see
    // CManagedSocket::QueueSend). False when `id` is not an open connection or the message broke
    // it off; its owner then receives ORV_SM_CLOSED.
    bool QueueSend(SocketId id, const QByteArray& message);
    // QueueSend to every open connection marked as a broadcast member, in slot order. A peer that
    // does not keep up holds up nobody else. Returns the number of connections that took it.
    int QueueBroadcast(const QByteArray& message);

    // Starts the local address lookup; ORV_SM_GETLOCALINFO announces the answer.
    bool FindLocalAddress();
    bool FindRemoteAddress(SocketId id);
    QString localAddress() const { return localAddressText; }
    bool localAddressKnown() const { return isLocalAddressKnown; }
    void setLocalAddressKnown(bool known) { isLocalAddressKnown = known; }

    // Table inspection, for tests and diagnostics.
    int socketCount() const;
    int highestSlot() const;
    int slotOf(SocketId id) const;
    // The local address probe's listener, open only while a lookup runs, and its last port.
    quint16 probePort() const { return probeListenPort; }
    SocketId probeListener() const { return probeListenerId; }

private:
    friend class CManagedSocket;
    class OperationGuard;

    bool addToTable(CManagedSocket* socket);
    int findSlot(SocketId id) const; // caller holds tableMutex
    CManagedSocket* takeOutOfTable(SocketId id);
    void releaseSocket(CManagedSocket* socket);
    void discard(CManagedSocket* socket);
    void reportCreationFailure(CManagedSocket* socket, int error);

    // Called by sockets.
    void acceptConnection(CManagedSocket& listener, int descriptor);
    void reportLateCreationFailure(CManagedSocket& socket, int error);
    void probeConnected(CManagedSocket& caller);
    void closeProbeSocket(CManagedSocket& socket);
    void openProbeListener();
    void closeProbeListener();

    QPointer<QObject> defaultEventWindow;
    QPointer<QObject> defaultClientWindow;
    const CNetworkSettings network;

    // Changed only on the user-interface thread; the lock lets a transfer's worker thread look up
    // its own socket safely meanwhile.
    mutable std::mutex tableMutex;
    CSlotTable<CManagedSocket*> table;

    bool isLocalAddressKnown = false;
    QString localAddressText;
    quint16 probeListenPort = 0;
    SocketId probeListenerId = kNoSocket;
    SocketId probeCallerId = kNoSocket;
    SocketId probeAcceptedId = kNoSocket;
};
