#include "net/CManagedSocket.h"

#include "base/RegisteredMessage.h"
#include "net/CSocketManager.h"
#include "net/CTagHunt.h"
#include "net/SocketEvents.h"
#include "net/WinsockError.h"
#include "net/WireFormat.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::atomic<SocketId> nextSocketId{1};

// The system's usual backlog: with a short one, a burst of callers waits a second per retry.
constexpr int kListenBacklog = SOMAXCONN;
constexpr int kAcceptRetryMs = 1000; // after running out of descriptors, try accepting again

int lastError() {
    return WinsockError::fromErrno(errno);
}

sockaddr_in toSockaddr(const QHostAddress& address, quint16 port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address.isNull() ? INADDR_ANY : address.toIPv4Address());
    return sa;
}

// Every message leaves in one write, so nothing is gained by holding small writes back until the
// last one is acknowledged (Nagle's algorithm), and a keystroke would wait for the peer's delayed
// acknowledgement.
void setNoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Closes a descriptor whose set-up failed and returns the error that made it fail.
int closeWithError(int fd) {
    const int error = lastError();
    ::close(fd);
    return error;
}

// A new non-blocking TCP socket bound to `address` and `port`; a null address with port 0 leaves
// the choice to the system. Returns -1 and sets *error when that fails.
int newBoundSocket(const QHostAddress& address, quint16 port, int* error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = lastError();
        return -1;
    }
    if (address.isNull() && port == 0)
        return fd;
    const int on = 1; // a port left in TIME_WAIT by an earlier run can be listened on again
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in sa = toSockaddr(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        *error = closeWithError(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Holds the descriptor open for the length of one operation (see descriptorMutex).
class CManagedSocket::DescriptorUse {
public:
    explicit DescriptorUse(CManagedSocket& socket) : owner(socket) {
        std::lock_guard<std::mutex> lock(owner.descriptorMutex);
        if (owner.descriptor < 0 || owner.closeDeferred)
            return;
        if (!owner.onOwnerThread() && owner.wakeDescriptor < 0)
            owner.wakeDescriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ++owner.descriptorUsers;
        fd = owner.descriptor;
    }
    ~DescriptorUse() {
        if (fd < 0)
            return;
        std::lock_guard<std::mutex> lock(owner.descriptorMutex);
        if (--owner.descriptorUsers == 0 && owner.closeDeferred) {
            ::close(owner.descriptor);
            owner.descriptor = -1;
            owner.closeDeferred = false;
        }
    }
    DescriptorUse(const DescriptorUse&) = delete;
    DescriptorUse& operator=(const DescriptorUse&) = delete;

    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

private:
    CManagedSocket& owner;
    int fd = -1;
};

CManagedSocket::CManagedSocket(CSocketManager& owner, QObject* eventWindow, QObject* clientWindow)
    : QObject(&owner), manager(owner), socketId(nextSocketId.fetch_add(1)),
      clientTarget(clientWindow), eventTarget(eventWindow) {}

CManagedSocket::~CManagedSocket() {
    deleteNotifiers();
    if (descriptor >= 0)
        ::close(descriptor);
    if (wakeDescriptor >= 0)
        ::close(wakeDescriptor);
}

bool CManagedSocket::onOwnerThread() const {
    return QThread::currentThread() == thread();
}

// ---- creation -------------------------------------------------------------------------------

int CManagedSocket::listenOn(const QHostAddress& address, quint16 port) {
    int error = WinsockError::None;
    const int fd = newBoundSocket(address, port, &error);
    if (fd < 0)
        return error;
    if (::listen(fd, kListenBacklog) != 0)
        return closeWithError(fd);
    descriptor = fd;
    socketKind = kSocketListening;
    createNotifiers(fd);
    updateReadWatch();
    return WinsockError::None;
}

int CManagedSocket::connectTo(const QHostAddress& address, quint16 port) {
    int error = WinsockError::None;
    const int fd = newBoundSocket(manager.bindAddress(), 0, &error);
    if (fd < 0)
        return error;
    setNoDelay(fd);
    const sockaddr_in sa = toSockaddr(address, port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 &&
        errno != EINPROGRESS)
        return closeWithError(fd);
    // Even a connect that completed at once is reported through the write watch, so that
    // ORV_SM_CONNECTED is always posted after CreateSocket has returned.
    descriptor = fd;
    connecting = true;
    createNotifiers(fd);
    updateWriteWatch();
    updateReadWatch();
    return WinsockError::None;
}

void CManagedSocket::connectToHost(const QString& host, quint16 port,
                                   const QHostAddress& fallback) {
    connecting = true; // no descriptor yet: nothing to read until the connect completes
    QHostInfo::lookupHost(host, this, [this, port, fallback](const QHostInfo& info) {
        if (kind() != kSocketConnection || !connecting)
            return; // closed while the name was being looked up
        QHostAddress address = fallback;
        for (const QHostAddress& candidate : info.addresses()) {
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                address = candidate;
                break;
            }
        }
        const int error =
            address.isNull() ? int(WinsockError::InvalidArgument) : connectTo(address, port);
        if (error != WinsockError::None) {
            connecting = false;
            manager.reportLateCreationFailure(*this, error);
        }
    });
}

void CManagedSocket::adoptAccepted(int fd) {
    setNoDelay(fd);
    descriptor = fd;
    socketKind = kSocketConnection;
    createNotifiers(fd);
    updateReadWatch();
}

void CManagedSocket::createNotifiers(int fd) {
    readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    readNotifier->setEnabled(false);
    connect(readNotifier, &QSocketNotifier::activated, this, &CManagedSocket::onReadable);
    writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &CManagedSocket::onWritable);
}

void CManagedSocket::deleteNotifiers() {
    delete readNotifier;
    readNotifier = nullptr;
    delete writeNotifier;
    writeNotifier = nullptr;
    if (acceptRetryTimer) {
        killTimer(acceptRetryTimer);
        acceptRetryTimer = 0;
    }
}

// ---- closing --------------------------------------------------------------------------------

void CManagedSocket::closeConnection() {
    if (kind() == kSocketClosed)
        return;
    eventTarget = nullptr;
    clientTarget = nullptr;
    connecting = false;
    dropOutbound();
    deleteNotifiers();
    socketKind = kSocketClosed;
    std::lock_guard<std::mutex> lock(descriptorMutex);
    cancelFlag = true;
    if (wakeDescriptor >= 0)
        ::eventfd_write(wakeDescriptor, 1);
    if (descriptor < 0)
        return;
    ::shutdown(descriptor, SHUT_RDWR); // wakes a worker blocked on it
    if (descriptorUsers > 0) {
        closeDeferred = true;
    } else {
        ::close(descriptor);
        descriptor = -1;
    }
}

void CManagedSocket::Cancel() {
    std::lock_guard<std::mutex> lock(descriptorMutex);
    cancelFlag = true;
    if (wakeDescriptor >= 0)
        ::eventfd_write(wakeDescriptor, 1);
}

bool CManagedSocket::consumeCancel() {
    if (!cancelFlag.exchange(false))
        return false;
    std::lock_guard<std::mutex> lock(descriptorMutex);
    if (wakeDescriptor >= 0) {
        eventfd_t ignored;
        ::eventfd_read(wakeDescriptor, &ignored);
    }
    return true;
}

void CManagedSocket::Abort() {
    if (kind() != kSocketConnection)
        return;
    reportEndOfStream(WinsockError::ConnectionAborted);
    std::lock_guard<std::mutex> lock(descriptorMutex);
    if (descriptor >= 0)
        ::shutdown(descriptor, SHUT_RDWR);
}

// ---- events ---------------------------------------------------------------------------------

void CManagedSocket::post(QEvent::Type type, int code, SocketId about) {
    if (probe || !eventTarget)
        return;
    // Once the send queue has broken the connection off, errors that only say that it is gone
    // add nothing to the close that is reported.
    if (sendBroken && type == ORV_SM_ERROR && WinsockError::endsConnection(code))
        return;
    PostRegisteredMessage(eventTarget, type, code, about);
}

void CManagedSocket::postFromAnyThread(QEvent::Type type, int code) {
    if (onOwnerThread()) {
        post(type, code, socketId);
        return;
    }
    // The event window belongs to the user-interface thread: hand the event over there.
    QMetaObject::invokeMethod(
        this, [this, type, code] { post(type, code, socketId); }, Qt::QueuedConnection);
}

void CManagedSocket::reportEndOfStream(int code) {
    if (onOwnerThread())
        onEndOfStream(code);
    else
        QMetaObject::invokeMethod(
            this, [this, code] { onEndOfStream(code); }, Qt::QueuedConnection);
}

// A read failed: the error goes to the window, and an error that ends the connection is also
// its close.
void CManagedSocket::reportReadFailure(int error) {
    postFromAnyThread(ORV_SM_ERROR, error);
    if (WinsockError::endsConnection(error))
        reportEndOfStream(error);
}

void CManagedSocket::onEndOfStream(int code) {
    if (endOfStreamReported || kind() != kSocketConnection)
        return;
    endOfStreamReported = true;
    updateReadWatch();
    if (probe)
        manager.closeProbeSocket(*this);
    if (code == WinsockError::None)
        code = endingError;
    post(ORV_SM_CLOSED, sendBroken ? brokenCode : code, socketId);
}

bool CManagedSocket::event(QEvent* e) {
    if (e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == acceptRetryTimer) {
        killTimer(acceptRetryTimer);
        acceptRetryTimer = 0;
        updateReadWatch();
        return true;
    }
    return QObject::event(e);
}

// ---- readiness ------------------------------------------------------------------------------

void CManagedSocket::updateReadWatch() {
    if (!readNotifier)
        return;
    bool watch = false;
    if (kind() == kSocketListening)
        watch = acceptRetryTimer == 0;
    else if (kind() == kSocketConnection && !connecting && !endOfStreamReported)
        watch = probe || !mayHoldUnreadData;
    readNotifier->setEnabled(watch);
}

// The write watch is on while a connect is under way, and while the send queue holds bytes that
// the system would not take: the socket is not writable then, so the watch fires once, when it
// has room again, and never spins.
void CManagedSocket::updateWriteWatch() {
    if (writeNotifier)
        writeNotifier->setEnabled(connecting || (!outbound.empty() && !sendBroken));
}

void CManagedSocket::onReadable() {
    // One-shot: whoever needs the next notice turns the watch on again.
    readNotifier->setEnabled(false);
    if (kind() == kSocketListening) {
        acceptPending();
        updateReadWatch();
        return;
    }
    if (kind() != kSocketConnection)
        return;
    DescriptorUse use(*this);
    if (!use)
        return;
    if (probe) {
        // The probe connections carry nothing of interest: throw away what comes.
        char scratch[kDefaultBufferSize];
        const ssize_t n = ::recv(use.get(), scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            onEndOfStream(n == 0 ? 0 : lastError());
        updateReadWatch();
        return;
    }
    int error = 0;
    const int peeked = peekOne(use.get(), &error);
    if (peeked > 0) {
        mayHoldUnreadData = true;
        if (!isDataReadyPending)
            announceData();
    } else if (peeked == 0) {
        onEndOfStream(0);
    } else if (error != WinsockError::WouldBlock) {
        if (WinsockError::endsConnection(error))
            onEndOfStream(error);
        else
            post(ORV_SM_ERROR, error, socketId);
    }
    updateReadWatch();
}

void CManagedSocket::onWritable() {
    writeNotifier->setEnabled(false);
    if (!connecting) {
        flushOutbound(); // a waiting SendAll retries on its own
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    {
        DescriptorUse use(*this);
        if (!use)
            return;
        if (::getsockopt(use.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
    }
    finishConnect(WinsockError::fromErrno(error));
}

void CManagedSocket::finishConnect(int error) {
    connecting = false;
    if (error != WinsockError::None) {
        dropOutbound(); // nothing queued meanwhile can go anywhere now
        updateWriteWatch();
        endOfStreamReported = true; // a failed connect must never wake the read watch
        updateReadWatch();
        post(ORV_SM_NOTCONNECTED, error, socketId);
        return;
    }
    updateWriteWatch();
    updateReadWatch();
    if (probe) {
        manager.probeConnected(*this);
        return;
    }
    post(ORV_SM_CONNECTED, 0, socketId);
    flushOutbound(); // what was queued while connecting (broadcasts to a chat call being placed)
}

void CManagedSocket::acceptPending() {
    DescriptorUse use(*this);
    if (!use)
        return;
    for (;;) {
        const int fd = ::accept4(use.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            manager.acceptConnection(*this, fd);
            if (kind() != kSocketListening)
                return; // closed by a handler of the accepted connection
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors or memory: the connection stays queued, so the watch would fire
        // again at once. Report it and look again a little later instead.
        post(ORV_SM_ERROR, lastError(), socketId);
        acceptRetryTimer = startTimer(kAcceptRetryMs);
        return;
    }
}

int CManagedSocket::peekOne(int fd, int* error) {
    char byte;
    for (;;) {
        const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR) {
            *error = lastError();
            noteEndingError(*error);
            return -1;
        }
    }
}

// The system reports a connection's error once, and reads after it see only the end of the
// stream. An error that ends the connection is kept, so that the close reported later, behind
// the bytes that came before it, still says how the connection ended.
void CManagedSocket::noteEndingError(int error) {
    if (WinsockError::endsConnection(error))
        endingError = error;
}

// After a read on the user-interface thread: while a data-ready notice is out, watch the socket
// only if nothing is left unread, so that the peer's close is still seen.
void CManagedSocket::afterUserInterfaceRead(int fd) {
    if (!onOwnerThread() || kind() != kSocketConnection)
        return;
    if (isDataReadyPending && !endOfStreamReported) {
        int error = 0;
        const int peeked = peekOne(fd, &error);
        mayHoldUnreadData = peeked > 0;
        if (peeked == 0)
            onEndOfStream(0);
    } else {
        mayHoldUnreadData = false;
    }
    updateReadWatch();
}

// ---- waiting --------------------------------------------------------------------------------

CManagedSocket::WaitResult CManagedSocket::waitFor(IoWait what, const QDeadlineTimer& deadline,
                                                   int fd) {
    if (consumeCancel())
        return WaitResult::Cancelled;
    if (deadline.hasExpired())
        return WaitResult::TimedOut;
    const WaitResult result =
        onOwnerThread() ? waitOnEventLoop(what, deadline) : waitInPoll(what, deadline, fd);
    if (result == WaitResult::Retry && consumeCancel())
        return WaitResult::Cancelled;
    if (result == WaitResult::Retry && deadline.hasExpired())
        return WaitResult::TimedOut;
    return result;
}

// Blocks in the event loop until some event has been handled: the socket's own readiness, the
// deadline's timer, or anything else the user does meanwhile. Never spins: a readiness watch
// turned on here is one-shot (onReadable and onWritable turn it off), so a socket that stays
// readable while a nested handler runs wakes the loop once, not again and again.
CManagedSocket::WaitResult CManagedSocket::waitOnEventLoop(IoWait what,
                                                           const QDeadlineTimer& deadline) {
    QSocketNotifier* watch = what == IoWait::Readable   ? readNotifier
                             : what == IoWait::Writable ? writeNotifier
                                                        : nullptr;
    if (watch)
        watch->setEnabled(true);
    QTimer deadlineTimer;
    if (!deadline.isForever()) {
        deadlineTimer.setSingleShot(true);
        deadlineTimer.setTimerType(Qt::PreciseTimer);
        deadlineTimer.start(std::max<qint64>(1, deadline.remainingTime()));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Back to what the socket's state wants; the next pass turns the watch on again if needed.
    updateReadWatch();
    updateWriteWatch();
    return WaitResult::Retry;
}

CManagedSocket::WaitResult CManagedSocket::waitInPoll(IoWait what, const QDeadlineTimer& deadline,
                                                      int fd) {
    pollfd fds[2] = {};
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(descriptorMutex);
        fds[count++] = {wakeDescriptor, POLLIN, 0};
    }
    if (what != IoWait::DeadlineOnly)
        fds[count++] = {fd, short(what == IoWait::Writable ? POLLOUT : POLLIN), 0};
    const int timeout =
        deadline.isForever() ? -1 : int(std::max<qint64>(0, deadline.remainingTime()));
    ::poll(fds, count, timeout);
    return WaitResult::Retry;
}

// ---- queries -------------------------------------------------------------------------------

quint16 CManagedSocket::localPort() {
    DescriptorUse use(*this);
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (!use || ::getsockname(use.get(), reinterpret_cast<sockaddr*>(&sa), &length) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

int CManagedSocket::bytesAvailable() {
    DescriptorUse use(*this);
    int available = 0;
    if (!use || ::ioctl(use.get(), FIONREAD, &available) != 0)
        return 0;
    return available + static_cast<int>(inboundBytes.size());
}

// ---- blocking operations ---------------------------------------------------------------------

bool CManagedSocket::HasData() {
    return !inboundBytes.isEmpty() || systemHasData();
}

bool CManagedSocket::systemHasData() {
    DescriptorUse use(*this);
    if (!use)
        return false;
    int error = 0;
    const int peeked = peekOne(use.get(), &error);
    if (peeked > 0)
        return true;
    if (peeked < 0 && error != WinsockError::WouldBlock)
        postFromAnyThread(ORV_SM_ERROR, error);
    return false;
}

// Reads from the system into the inbound buffer until `maxBytes` have come, nothing more is
// there, or the stream has ended. An end that follows bytes read now is left to be found by the
// next read or by the read watch, so that it is reported after those bytes have been handled,
// to whoever owns the connection by then. A broken connection is reported as its close.
CManagedSocket::FillResult CManagedSocket::fillInbound(int fd, int maxBytes, int* moved) {
    *moved = 0;
    const int room = std::min(maxBytes, kInboundLimit - static_cast<int>(inboundBytes.size()));
    while (*moved < room) {
        const int want = std::min(readChunkSize, room - *moved);
        const qsizetype before = inboundBytes.size();
        inboundBytes.resize(before + want);
        const ssize_t n =
            ::recv(fd, inboundBytes.data() + before, static_cast<size_t>(want), MSG_DONTWAIT);
        inboundBytes.resize(before + std::max<ssize_t>(n, 0));
        if (n > 0) {
            *moved += static_cast<int>(n);
            // A stream socket hands over all it holds, up to what was asked: a shorter read
            // emptied it, and asking again would only hear that it would block.
            if (n < want)
                return FillResult::Emptied;
            continue;
        }
        const int error = n == 0 ? int(WinsockError::None) : lastError();
        if (n < 0 && error == WinsockError::Interrupted)
            continue;
        if (n < 0 && error == WinsockError::WouldBlock)
            return *moved > 0 ? FillResult::Emptied : FillResult::WouldBlock;
        if (*moved > 0) {
            noteEndingError(error);
            return FillResult::Read;
        }
        if (n == 0 || WinsockError::endsConnection(error))
            reportEndOfStream(error);
        else
            reportReadFailure(error);
        return FillResult::Ended;
    }
    return FillResult::Read;
}

int CManagedSocket::readAvailable(int maxBytes) {
    DescriptorUse use(*this);
    if (!use || maxBytes < 1)
        return 0;
    int moved = 0;
    const FillResult fill = fillInbound(use.get(), maxBytes, &moved);
    if (onOwnerThread() && kind() == kSocketConnection) {
        // Watch again unless the system still holds bytes: new data and the peer's close must
        // be seen, and unread data must not wake the loop again and again.
        int error = 0;
        mayHoldUnreadData = isDataReadyPending && fill != FillResult::Emptied &&
                            fill != FillResult::WouldBlock && peekOne(use.get(), &error) > 0;
        updateReadWatch();
    }
    return moved;
}

// Bytes that arrived earlier come first: takes up to `count` of them into `buffer`.
int CManagedSocket::takeInbound(char* buffer, int count) {
    const int taken = std::min(count, static_cast<int>(inboundBytes.size()));
    if (taken > 0) {
        std::memcpy(buffer, inboundBytes.constData(), static_cast<size_t>(taken));
        inboundBytes.remove(0, taken);
    }
    return taken;
}

// One read from the system of at most `count` bytes; with `wait`, it first waits until there is
// something to read. 0 when nothing came: the end of the stream or a failure (both reported), a
// cancel, or, without `wait`, nothing there yet.
int CManagedSocket::receiveOnce(int fd, char* buffer, int count, bool wait) {
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0) {
            reportEndOfStream(0); // the peer has closed: nothing more can come
            return 0;
        }
        const int error = lastError();
        if (error == WinsockError::Interrupted)
            continue;
        if (error != WinsockError::WouldBlock) {
            reportReadFailure(error);
            return 0;
        }
        if (!wait || waitFor(IoWait::Readable, QDeadlineTimer(QDeadlineTimer::Forever), fd) !=
                         WaitResult::Retry)
            return 0;
    }
}

int CManagedSocket::ReceiveExact(char* buffer, int count, bool wait) {
    DescriptorUse use(*this);
    if (!use || count < 1)
        return 0;
    const int fd = use.get();
    int total = takeInbound(buffer, count);
    while (total < count) {
        const int want = std::min(readChunkSize, count - total);
        const int got = receiveOnce(fd, buffer + total, want, wait);
        if (got == 0)
            break;
        total += got;
    }
    afterUserInterfaceRead(fd);
    return total;
}

int CManagedSocket::ReceiveSome(char* buffer, int count) {
    DescriptorUse use(*this);
    if (!use || count < 1)
        return 0;
    if (const int taken = takeInbound(buffer, count); taken > 0)
        return taken;
    const int fd = use.get();
    const int total = receiveOnce(fd, buffer, count, true);
    afterUserInterfaceRead(fd);
    return total;
}

int CManagedSocket::SendAll(const char* bytes, int count) {
    DescriptorUse use(*this);
    int sent = 0;
    while (sent < count) {
        if (!use || consumeCancel())
            return sent;
        const ssize_t n = ::send(use.get(), bytes + sent, static_cast<size_t>(count - sent),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        const int error = lastError();
        if (error == WinsockError::Interrupted)
            continue;
        if (error != WinsockError::WouldBlock) {
            postFromAnyThread(ORV_SM_ERROR, error);
            break;
        }
        if (waitFor(IoWait::Writable, QDeadlineTimer(QDeadlineTimer::Forever), use.get()) !=
            WaitResult::Retry)
            return sent;
    }
    consumeCancel();
    return sent;
}

bool CManagedSocket::WaitForTag(const QByteArray& tag, std::chrono::milliseconds timeout) {
    if (tag.isEmpty())
        return true;
    if (timeout.count() < 0)
        return false;
    DescriptorUse use(*this);
    if (!use)
        return false;
    const int fd = use.get();
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    CTagHunt hunt(tag);
    // Every pass moves what the system holds into the buffer, where the hunt drops what cannot
    // be the tag; so each wait is for bytes that have not arrived yet, never for the same ones.
    // At least one look, even with no time at all: a tag already waiting is found.
    bool found = false;
    for (;;) {
        found = hunt.take(inboundBytes);
        if (found)
            break;
        int moved = 0;
        const FillResult fill = fillInbound(fd, kInboundLimit, &moved);
        if (fill == FillResult::Ended)
            break;
        if (fill == FillResult::Read || fill == FillResult::Emptied)
            continue;
        if (waitFor(IoWait::Readable, deadline, fd) != WaitResult::Retry)
            break;
    }
    afterUserInterfaceRead(fd);
    return found;
}

QHostAddress CManagedSocket::peerHostAddress() {
    DescriptorUse use(*this);
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (!use || ::getpeername(use.get(), reinterpret_cast<sockaddr*>(&sa), &length) != 0)
        return {};
    return QHostAddress(ntohl(sa.sin_addr.s_addr));
}

bool CManagedSocket::FindRemoteAddress() {
    if (kind() != kSocketConnection)
        return false;
    DescriptorUse use(*this);
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (!use || ::getpeername(use.get(), reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        postFromAnyThread(ORV_SM_ERROR, use ? lastError() : int(WinsockError::NotASocket));
        return false;
    }
    remoteAddress = QHostAddress(ntohl(sa.sin_addr.s_addr)).toString();
    post(ORV_SM_GETREMOTEINFO, 0, kNoSocket);
    return true;
}

void CManagedSocket::setEventWindow(QObject* window) {
    if (window != eventTarget)
        inboundAnnounced = false;
    eventTarget = window;
}

void CManagedSocket::announceData() {
    isDataReadyPending = true;
    inboundAnnounced = true;
    post(ORV_SM_DATAREADY, 0, socketId);
}

void CManagedSocket::Rearm() {
    isDataReadyPending = false;
    if (kind() != kSocketConnection || connecting)
        return;
    const bool unannounced = !inboundBytes.isEmpty() && !inboundAnnounced;
    const bool waiting = !endOfStreamReported && systemHasData();
    mayHoldUnreadData = waiting;
    if (waiting || unannounced)
        announceData();
    updateReadWatch();
}

// ---- the send queue --------------------------------------------------------------------------

bool CManagedSocket::QueueSend(const QByteArray& message) {
    if (kind() != kSocketConnection || sendBroken || !onOwnerThread())
        return false;
    if (message.isEmpty())
        return true;
    // A copy of the caller's bytes shares their memory: a broadcast to many peers that all fall
    // behind holds each message once.
    outbound.push_back(message);
    outboundBytes += message.size();
    if (outbound.size() == 1)
        flushOutbound(); // nothing ahead of it: it leaves now, as far as the system takes it
    if (sendBroken)
        return false;
    if (outboundBytes > kSendQueueLimit) {
        breakConnection(WinsockError::NoBufferSpace);
        return false;
    }
    updateWriteWatch();
    return true;
}

// Hands the system as much of the queue as it takes, whole messages together in one call, and
// leaves the rest for the write watch.
void CManagedSocket::flushOutbound() {
    if (outbound.empty() || sendBroken || connecting) {
        updateWriteWatch();
        return;
    }
    DescriptorUse use(*this);
    if (!use)
        return;
    constexpr int kMessagesPerWrite = 64;
    while (!outbound.empty()) {
        iovec pieces[kMessagesPerWrite];
        int count = 0;
        for (auto it = outbound.cbegin(); it != outbound.cend() && count < kMessagesPerWrite;
             ++it, ++count) {
            const qsizetype skip = count == 0 ? outboundBegun : 0;
            pieces[count].iov_base = const_cast<char*>(it->constData() + skip);
            pieces[count].iov_len = static_cast<size_t>(it->size() - skip);
        }
        msghdr header{};
        header.msg_iov = pieces;
        header.msg_iovlen = static_cast<size_t>(count);
        const ssize_t n = ::sendmsg(use.get(), &header, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            const int error = lastError();
            if (error == WinsockError::Interrupted)
                continue;
            if (error == WinsockError::WouldBlock)
                break;
            breakConnection(error);
            return;
        }
        if (n == 0)
            break;
        outboundBytes -= n;
        for (qsizetype written = n; written > 0;) {
            const qsizetype rest = outbound.front().size() - outboundBegun;
            if (written < rest) {
                outboundBegun += written;
                break;
            }
            written -= rest;
            outbound.pop_front();
            outboundBegun = 0;
        }
    }
    updateWriteWatch();
}

// The send queue breaks the connection off, after a failed write or for a peer too far behind:
// nothing more is sent. The close is reported through the read side, so that the owner gets
// every byte that arrived before it (the peer's last words when the write failed because it had
// gone); shutting the connection down makes the read side see the end at once, behind them.
void CManagedSocket::breakConnection(int code) {
    if (sendBroken)
        return;
    sendBroken = true;
    brokenCode = code;
    dropOutbound();
    updateWriteWatch();
    if (connecting) {
        connecting = false; // nothing can have arrived on a connection not yet made
        onEndOfStream(code);
    }
    {
        std::lock_guard<std::mutex> lock(descriptorMutex);
        if (descriptor >= 0)
            ::shutdown(descriptor, SHUT_RDWR);
    }
    updateReadWatch();
}

void CManagedSocket::dropOutbound() {
    outbound.clear();
    outboundBegun = 0;
    outboundBytes = 0;
}
