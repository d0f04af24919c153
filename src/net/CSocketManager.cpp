/*
 * Keeps every CManagedSocket in a slotted table under tableMutex and is the only place where
 * sockets are created, closed, removed and deleted. Each per-id call takes an OperationGuard,
 * which counts one active operation on the socket for the length of the call; a socket taken out
 * of the table meanwhile is deleted by whichever of RemoveSocket or the last guard sees the count
 * reach zero. Reads and writes are forwarded to the socket, and broadcasts go to every connection
 * marked as a broadcast member. The local address is found by a probe: a listener on a free port,
 * a caller that connects to it through the host's address, and the caller's peer address taken as
 * the answer, after which the probe sockets are removed.
 */
#include "net/CSocketManager.h"

#include "base/RegisteredMessage.h"
#include "net/CManagedSocket.h"
#include "net/LocalAddress.h"
#include "net/SocketEvents.h"
#include "net/WinsockError.h"
#include "net/WireFormat.h"

#include <QtDebug>

#include <unistd.h>

// An empty or blank variable keeps the defaults; a value that does not parse as an IPv4 address,
// such as an IPv6 literal or a host name, is only warned about, and bindAddress stays as it was.
CNetworkSettings CNetworkSettings::fromEnvironment() {
    CNetworkSettings settings;
    const QByteArray value = qgetenv("KIV_BIND_ADDRESS").trimmed();
    if (value.isEmpty())
        return settings;
    const QHostAddress address(QString::fromLatin1(value));
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        settings.bindAddress = address;
    else
        qWarning("KIV_BIND_ADDRESS=%s is not an IPv4 address; using every local address",
                 value.constData());
    return settings;
}

// Keeps a socket alive for the length of one operation, even if a handler that runs during one
// of its waits removes it from the table.
class CSocketManager::OperationGuard {
public:
    // kNoSocket and an id that is not in the table both leave the guard empty, so it tests false
    // and every forwarding call below returns its empty result.
    OperationGuard(const CSocketManager& owner, SocketId id) : manager(owner) {
        std::lock_guard<std::mutex> lock(manager.tableMutex);
        const int slot = id == kNoSocket ? 0 : manager.findSlot(id);
        if (slot > 0)
            acquire(manager.table.at(slot));
    }
    // For walks over the table by slot; the bool only sets this overload apart, and a slot that
    // holds no socket gives an empty guard.
    OperationGuard(const CSocketManager& owner, int slot, bool) : manager(owner) {
        std::lock_guard<std::mutex> lock(manager.tableMutex);
        acquire(manager.table.at(slot));
    }
    ~OperationGuard() {
        if (!socket)
            return;
        bool deleteNow = false;
        {
            std::lock_guard<std::mutex> lock(manager.tableMutex);
            // Only the guard that brings the count to zero on a socket already out of the table
            // deletes it, and deleteLater leaves the object alive until control is back in the
            // event loop.
            deleteNow = --socket->activeOperations == 0 && socket->removed;
        }
        if (deleteNow)
            socket->deleteLater();
    }
    OperationGuard(const OperationGuard&) = delete;
    OperationGuard& operator=(const OperationGuard&) = delete;

    CManagedSocket* operator->() const { return socket; }
    CManagedSocket* get() const { return socket; }
    explicit operator bool() const { return socket != nullptr; }

private:
    void acquire(CManagedSocket* candidate) {
        socket = candidate;
        if (socket)
            ++socket->activeOperations;
    }

    const CSocketManager& manager;
    CManagedSocket* socket = nullptr;
};

CSocketManager::CSocketManager(QObject* eventWindow, QObject* clientWindow,
                               const CNetworkSettings& settings)
    : defaultEventWindow(eventWindow),
      defaultClientWindow(clientWindow ? clientWindow : eventWindow), network(settings) {}

// Every connection is shut down before any socket is deleted.
CSocketManager::~CSocketManager() {
    for (SocketId probe : {probeListenerId, probeCallerId, probeAcceptedId})
        CloseSocket(probe);
    for (int slot = 1; slot <= kSlots; ++slot) {
        if (CManagedSocket* s = table.at(slot))
            s->closeConnection();
    }
    for (int slot = 1; slot <= kSlots; ++slot)
        delete table.at(slot); // no socket stands in two slots: adding refuses a second entry
    // Sockets already removed but not yet deleted are children of this object and go with it.
}

// ---- the table ------------------------------------------------------------------------------

bool CSocketManager::addToTable(CManagedSocket* s) {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (!s)
        return false;
    // A null socket is refused; one already present counts as added. A result of 0 or less from
    // add, as when no slot is free, refuses it.
    return findSlot(s->id()) > 0 || table.add(s) > 0; // already in: accepted unchanged
}

int CSocketManager::findSlot(SocketId id) const {
    // Callers hold tableMutex; only a result above 0 names a slot.
    return table.findIf([id](const CManagedSocket* s) { return s->id() == id; });
}

CManagedSocket* CSocketManager::takeOutOfTable(SocketId id) {
    std::lock_guard<std::mutex> lock(tableMutex);
    CManagedSocket* found = table.at(findSlot(id));
    if (!found)
        return nullptr;
    // Every entry holding this pointer goes, and removed tells the last OperationGuard that it
    // owns the deletion.
    while (table.remove(found)) {
    }
    found->removed = true;
    return found;
}

// Deletes a socket that has left the table, once no operation is using it.
void CSocketManager::releaseSocket(CManagedSocket* s) {
    bool deleteNow = false;
    {
        std::lock_guard<std::mutex> lock(tableMutex);
        // When an operation still holds the socket, its guard deletes it on leaving, because
        // removed is already set.
        deleteNow = s->activeOperations == 0;
    }
    if (deleteNow)
        s->deleteLater();
}

bool CSocketManager::IsInTable(SocketId id) const {
    if (id == kNoSocket)
        return false;
    std::lock_guard<std::mutex> lock(tableMutex);
    return findSlot(id) > 0;
}

bool CSocketManager::IsOpen(SocketId id) const {
    const OperationGuard s(*this, id);
    return s && s->kind() != kSocketClosed;
}

// No operation is counted here, so this call does not keep the returned socket alive.
CManagedSocket* CSocketManager::socket(SocketId id) const {
    if (id == kNoSocket)
        return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex);
    return table.at(findSlot(id));
}

int CSocketManager::socketCount() const {
    std::lock_guard<std::mutex> lock(tableMutex);
    return table.count();
}

int CSocketManager::highestSlot() const {
    std::lock_guard<std::mutex> lock(tableMutex);
    return table.highest();
}

int CSocketManager::slotOf(SocketId id) const {
    std::lock_guard<std::mutex> lock(tableMutex);
    return id == kNoSocket ? 0 : findSlot(id);
}

// ---- creation and disposal ------------------------------------------------------------------

SocketId CSocketManager::CreateSocket(int kind, quint16 port, const QString& host,
                                      QObject* eventWindow, QObject* clientWindow,
                                      bool broadcastMember) {
    if (kind != kSocketListening && kind != kSocketConnection)
        return kNoSocket;
    // Null windows fall back to the manager's defaults.
    auto* s = new CManagedSocket(*this, eventWindow ? eventWindow : defaultEventWindow.data(),
                                 clientWindow ? clientWindow : defaultClientWindow.data());
    s->setKind(kind);
    s->setBroadcastMember(kind == kSocketConnection && broadcastMember);
    // A refused add deletes the socket before any system socket exists.
    if (!addToTable(s)) {
        delete s;
        return kNoSocket;
    }
    int error = WinsockError::None;
    if (kind == kSocketListening) {
        error = s->listenOn(network.bindAddress, port);
    } else {
        // A literal IPv4 address is connected to at once; a blank host is InvalidArgument;
        // anything else goes through connectToHost, which returns no error here, so its failures
        // come later.
        const QHostAddress address(host);
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            error = s->connectTo(address, port);
        else if (host.trimmed().isEmpty())
            error = WinsockError::InvalidArgument;
        else
            s->connectToHost(host.trimmed(), port, QHostAddress());
    }
    // The error is posted with the socket's id, then the socket is taken out, closed and deleted,
    // and the caller gets kNoSocket.
    if (error != WinsockError::None) {
        reportCreationFailure(s, error);
        return kNoSocket;
    }
    return s->id();
}

void CSocketManager::reportCreationFailure(CManagedSocket* s, int error) {
    PostRegisteredMessage(defaultEventWindow, ORV_SM_ERROR, error, s->id());
    takeOutOfTable(s->id());
    s->closeConnection();
    delete s;
}

// A host name that could not be looked up, or a connect to its address that failed at once.
// The socket was already handed out, so besides the error that creation would have posted, its
// owner learns of it as a connection that could not be made.
void CSocketManager::reportLateCreationFailure(CManagedSocket& s, int error) {
    PostRegisteredMessage(defaultEventWindow, ORV_SM_ERROR, error, s.id());
    // The failed connect is also reported through finishConnect; a probe caller then takes the
    // probe listener down with it.
    s.finishConnect(error);
    if (s.id() == probeCallerId)
        closeProbeSocket(s);
}

void CSocketManager::CloseSocket(SocketId id) {
    const OperationGuard s(*this, id);
    if (s)
        s->closeConnection();
}

void CSocketManager::RemoveSocket(SocketId id) {
    CManagedSocket* s = takeOutOfTable(id);
    if (!s)
        return;
    s->closeConnection();
    releaseSocket(s);
}

void CSocketManager::acceptConnection(CManagedSocket& listener, int descriptor) {
    auto* s = new CManagedSocket(*this, defaultEventWindow, defaultClientWindow);
    // When the table refuses, the accepted descriptor is closed so the peer sees the connection
    // end.
    if (!addToTable(s)) {
        ::close(descriptor); // the incoming connection is dropped
        listener.post(ORV_SM_ERROR, WinsockError::TableFull, s->id());
        delete s;
        return;
    }
    // A connection accepted on the probe listener is remembered so that closeProbeSocket can
    // remove it.
    if (listener.id() == probeListenerId) {
        probeAcceptedId = s->id();
        s->setProbe(true);
    }
    // The descriptor is adopted before ORV_SM_ACCEPTED is posted, so the new socket is live when
    // the listener's owner hears of it.
    s->adoptAccepted(descriptor);
    listener.post(ORV_SM_ACCEPTED, 0, s->id());
}

// ---- reading --------------------------------------------------------------------------------

int CSocketManager::ReceiveBytes(SocketId id, char* buffer, int count, bool wait) {
    const OperationGuard s(*this, id);
    return s ? s->ReceiveExact(buffer, count, wait) : 0;
}

int CSocketManager::ReceiveSome(SocketId id, char* buffer, int count) {
    const OperationGuard s(*this, id);
    return s ? s->ReceiveSome(buffer, count) : 0;
}

QByteArray CSocketManager::ReceiveText(SocketId id, int count, bool wait, int maxLength) {
    const OperationGuard s(*this, id);
    if (!s)
        return {};
    // A declared length over maxLength breaks the protocol: Abort makes every later read return at
    // once.
    if (count > maxLength) {
        s->Abort();
        return {};
    }
    // A count below 1 reads what is there without waiting, up to the buffer size: with the default
    // 1024, at most 1024 bytes.
    if (count < 1) {
        count = s->bufferSize();
        wait = false;
    }
    QByteArray bytes(count, '\0');
    // The array shrinks to the bytes actually read before the text is taken from it.
    bytes.truncate(s->ReceiveExact(bytes.data(), count, wait));
    return WireFormat::textUpToZero(bytes);
}

QByteArray CSocketManager::ReceiveTextField(SocketId id, int maxLength, bool* ok) {
    // This guard keeps the socket alive across both reads below, which take guards of their own.
    const OperationGuard s(*this, id);
    const qint32 length = ReceiveInteger(id);
    // Example: a length of 5000 with maxLength 4096 sets ok to false, and ReceiveText then aborts
    // the connection and returns empty; a length below 1 returns empty with ok true.
    const bool fits = length <= maxLength;
    if (ok)
        *ok = s && fits;
    if (!s || length < 1)
        return {};
    return ReceiveText(id, length, true, maxLength);
}

qint32 CSocketManager::ReceiveInteger(SocketId id) {
    char bytes[4];
    // A short read, from an ended or cancelled connection, yields 0, the same as a sent zero.
    return ReceiveBytes(id, bytes, 4, true) == 4 ? WireFormat::decodeInteger(bytes) : 0;
}

bool CSocketManager::WaitForTag(SocketId id, const QByteArray& tag,
                                std::chrono::milliseconds timeout) {
    const OperationGuard s(*this, id);
    return s && s->WaitForTag(tag, timeout);
}

bool CSocketManager::RearmDataReady(SocketId id) {
    const OperationGuard s(*this, id);
    if (s)
        s->Rearm();
    return bool(s);
}

// ---- writing --------------------------------------------------------------------------------

int CSocketManager::SendBytes(SocketId id, const char* bytes, int count, bool broadcast) {
    // The id is ignored and the full count is reported whether or not any member took the message.
    if (broadcast) {
        QueueBroadcast(QByteArray(bytes, count));
        return count;
    }
    const OperationGuard s(*this, id);
    return s ? s->SendAll(bytes, count) : 0;
}

bool CSocketManager::QueueSend(SocketId id, const QByteArray& message) {
    const OperationGuard s(*this, id);
    return s && s->QueueSend(message);
}

int CSocketManager::QueueBroadcast(const QByteArray& message) {
    int taken = 0;
    // highestSlot is read afresh each pass, and each slot is guarded on its own, so sockets
    // removed during the walk are skipped.
    for (int slot = 1; slot <= highestSlot(); ++slot) {
        const OperationGuard s(*this, slot, true);
        if (s && s->kind() == kSocketConnection && s->broadcastMember())
            taken += s->QueueSend(message);
    }
    return taken;
}

int CSocketManager::SendText(SocketId id, const QByteArray& text, bool broadcast) {
    return SendBytes(id, text.constData(), static_cast<int>(text.size()), broadcast);
}

int CSocketManager::SendLine(SocketId id, const QByteArray& text, bool broadcast) {
    // Only the text's count is returned; the line end's result is dropped.
    const int sent = SendText(id, text, broadcast);
    SendBytes(id, "\r\n", 2, broadcast);
    return sent;
}

bool CSocketManager::SendInteger(SocketId id, qint32 value, bool broadcast) {
    const QByteArray bytes = WireFormat::encodeInteger(value);
    // With broadcast, SendBytes always reports 4, so this is true.
    return SendBytes(id, bytes.constData(), 4, broadcast) == 4;
}

// ---- addresses ------------------------------------------------------------------------------

bool CSocketManager::FindRemoteAddress(SocketId id) {
    const OperationGuard s(*this, id);
    return s && s->kind() == kSocketConnection && s->FindRemoteAddress();
}

// The probe listener exists only while a lookup runs: the first free port from firstProbePort.
void CSocketManager::openProbeListener() {
    // A listener already open is used again. Each port in the range that cannot be listened on
    // also posts ORV_SM_ERROR.
    if (IsOpen(probeListenerId))
        return;
    for (int port = network.firstProbePort; port <= network.lastProbePort; ++port) {
        probeListenerId = CreateSocket(kSocketListening, static_cast<quint16>(port));
        if (probeListenerId != kNoSocket) {
            probeListenPort = static_cast<quint16>(port);
            socket(probeListenerId)->setProbe(true);
            return;
        }
    }
}

void CSocketManager::closeProbeListener() {
    // The id is cleared before removal, so nothing reached during RemoveSocket finds it still set.
    const SocketId id = probeListenerId;
    probeListenerId = kNoSocket;
    RemoveSocket(id);
}

bool CSocketManager::FindLocalAddress() {
    // False only when a lookup is already running or the host name cannot be had; every other path
    // answers with ORV_SM_GETLOCALINFO, now or when the probe connects.
    if (IsOpen(probeCallerId))
        return false; // a lookup is already under way
    openProbeListener();
    if (probeListenerId == kNoSocket) {
        // No probe port could be had: answer from the interfaces alone rather than never.
        localAddressText = network.bindAddress.isNull()
                               ? LocalAddress::reachableAddress(QHostAddress::LocalHost).toString()
                               : network.bindAddress.toString();
        PostRegisteredMessage(defaultEventWindow, ORV_SM_GETLOCALINFO, 0, kNoSocket);
        return true;
    }
    QString host = network.bindAddress.toString();
    if (network.bindAddress.isNull()) {
        // The buffer starts zeroed and gethostname is given one byte less, so the name always ends
        // in a zero.
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0) {
            PostRegisteredMessage(defaultEventWindow, ORV_SM_ERROR, WinsockError::fromErrno(errno),
                                  kNoSocket);
            return false;
        }
        host = QString::fromLocal8Bit(name);
    }
    auto* s = new CManagedSocket(*this, nullptr, nullptr);
    s->setKind(kSocketConnection);
    s->setProbe(true);
    if (!addToTable(s)) {
        delete s;
        closeProbeListener();
        return true;
    }
    // The id is recorded before connecting, so the probe's later events find it.
    probeCallerId = s->id();
    isLocalAddressKnown = false;
    const QHostAddress address(host);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const int error = s->connectTo(address, probeListenPort);
        if (error != WinsockError::None) {
            // The id is cleared before the failure is reported, so reportCreationFailure does not
            // meet it as the probe caller.
            probeCallerId = kNoSocket;
            reportCreationFailure(s, error);
            closeProbeListener();
        }
    } else {
        // A host name that does not resolve still leaves the interfaces to answer from.
        s->connectToHost(host, probeListenPort, QHostAddress(QHostAddress::LocalHost));
    }
    return true;
}

void CSocketManager::probeConnected(CManagedSocket& caller) {
    QHostAddress peer;
    // The caller's peer is the listener's address as reached through the host's address; when it
    // cannot be found the answer is empty text.
    if (caller.FindRemoteAddress())
        peer = QHostAddress(caller.peerAddress());
    closeProbeSocket(caller);
    // A copy bound to one address is called on that address, loopback or not.
    if (!peer.isNull() && network.bindAddress.isNull())
        peer = LocalAddress::reachableAddress(peer);
    localAddressText = peer.isNull() ? QString() : peer.toString();
    PostRegisteredMessage(defaultEventWindow, ORV_SM_GETLOCALINFO, 0, kNoSocket);
}

// The probe's sockets have done their work once the caller has its answer (or has failed); they
// leave the table instead of holding slots, and a port, until the program ends.
void CSocketManager::closeProbeSocket(CManagedSocket& s) {
    const SocketId id = s.id();
    // Removing the caller also removes the listener; the accepted side only forgets its id; any
    // other socket is left alone.
    if (id == probeCallerId) {
        probeCallerId = kNoSocket;
        closeProbeListener();
    } else if (id == probeAcceptedId)
        probeAcceptedId = kNoSocket;
    else
        return;
    RemoveSocket(id);
}
