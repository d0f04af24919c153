#include "transfer/CFileTransfer.h"

#include "base/RegisteredMessage.h"
#include "identity/LocalUserName.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "net/WinsockError.h"
#include "net/WireFormat.h"
#include "sound/SoundEvents.h"
#include "transfer/CBlockStream.h"
#include "transfer/CFileTransferHost.h"
#include "transfer/DownloadFolder.h"
#include "transfer/TransferNames.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimerEvent>

#include <cstring>

namespace {

using Type = TransferMessage::Type;

// The connection's call state: 2 and 3 are the call set-up's calling states.
enum TransferState : int {
    kAwaitKhiam = 2,
    kAwaitKhkiv = 3,
    XferAwaitFileName = 100,
    XferAwaitNameAck = 101,
    XferReceiving = 102,
    XferAwaitDataAck = 103,
};

constexpr int kCallKindFile = 3;
constexpr qint32 kRefused = 0;
constexpr qint32 kAccepted = 1;
// The most read from the connection per data-ready notice before the data phase.
constexpr int kReadPerNotice = 16 * 1024;
// A peer's user name longer than this breaks the protocol (as in the call set-up).
constexpr int kMaxPeerNameLength = 4096;
// Progress reaches the window at most this often: about once per frame.
constexpr std::chrono::milliseconds kProgressInterval(16);

const QString kErrorCaption = QStringLiteral("Kiv Error");
const QString kSocketErrorCaption = QStringLiteral("Kiv Socket Error");
const QString kUnableToOpen = QStringLiteral("Unable to open the file:\n\n");

const QString kTrying = QStringLiteral("Trying to Establish Connection...");
const QString kAuthenticating = QStringLiteral("Authenticating...");
const QString kWaitingForAck = QStringLiteral("Waiting For Acknowledgement...");
const QString kSending = QStringLiteral("Sending File...");
const QString kReceiving = QStringLiteral("Receiving File...");
const QString kComplete = QStringLiteral("Transfer Complete");
const QString kFailed = QStringLiteral("Transfer Failed");
const QString kConnectionFailed = QStringLiteral("Connection Failed");
const QString kRefusedText = QStringLiteral("Connection Refused");
const QString kTransferCancelled = QStringLiteral("Transfer Cancelled");
const QString kUnableToOpenFile = QStringLiteral("Unable to Open File");
const QString kInvalidSocket = QStringLiteral("Invalid Socket");
const QString kCouldNotCreate = QStringLiteral("Couldn't Create Socket");
const QString kCancelled = QStringLiteral("Cancelled");

const QString kFailedPrefix = QStringLiteral("Failed - ");
const QString kCompletePrefix = QStringLiteral("Complete - ");
const QString kCancelledPrefix = QStringLiteral("Cancelled - ");

// Destinations that a transfer of this process writes to. User-interface thread only.
QSet<QString>& heldDestinations() {
    static QSet<QString> held;
    return held;
}

QString comparablePath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool pathExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link is still a name that is taken
}

} // namespace

CFileTransfer::CFileTransfer(CSocketManager& sockets, CSettingsStore& settings,
                             CSoundEvents& sounds, CFileTransferHost& host,
                             const KivDurations& durations, QObject* parent)
    : QObject(parent), sockets(sockets), settings(settings), sounds(sounds), host(host),
      durations(durations) {
    progressInterval.setSingleShot(true);
    progressInterval.setInterval(kProgressInterval);
    connect(&progressInterval, &QTimer::timeout, this, [this] {
        progressPending.store(false);
        if (bytesDone() != lastShownDone && !progressPending.exchange(true))
            showProgress();
    });
}

CFileTransfer::~CFileTransfer() {
    stopWorker();
    if (socketId != kNoSocket)
        sockets.RemoveSocket(socketId);
    file.close();
    releaseDestination();
}

// ---- starting --------------------------------------------------------------------------------

bool CFileTransfer::startSend(const QString& peerAddress, const QString& filePath) {
    if (phase != Phase::Idle)
        return false;
    transferSide = Side::Sending;
    localPath = filePath;
    file.setFileName(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        phase = Phase::Ended;
        host.showError(kUnableToOpen + filePath, kErrorCaption);
        return false;
    }
    if (file.size() > kMaxFileSize) {
        file.close();
        phase = Phase::Ended;
        host.showError(QStringLiteral("The file is too large to send:\n\n%1\n\nKiv sends files of "
                                      "up to 2147483647 bytes (2 GiB less one byte).")
                           .arg(filePath),
                       kErrorCaption);
        return false;
    }
    localFileOpen = true;
    travelName = TransferNames::wireName(filePath);
    nameShown = QString::fromLatin1(travelName);
    total = file.size();
    remaining = total;
    sendBuffer.reset(new char[CBlockStream::kCountSize + kBlockSize]);

    socketId =
        sockets.CreateSocket(kSocketConnection, CSocketManager::kKivPort, peerAddress, this, this);
    if (socketId == kNoSocket) {
        endWith(kCouldNotCreate, kFailedPrefix, QString());
        return true;
    }
    phase = Phase::Running;
    setStatus(kTrying);
    return true;
}

void CFileTransfer::startReceive(SocketId accepted) {
    if (phase != Phase::Idle)
        return;
    transferSide = Side::Receiving;
    socketId = accepted;
    CManagedSocket* s = sockets.socket(accepted);
    if (!s || !sockets.IsOpen(accepted) || s->kind() != kSocketConnection) {
        endWith(kInvalidSocket, kFailedPrefix, QString());
        return;
    }
    blocks = std::make_unique<CBlockStream>();
    s->setEventWindow(this);
    s->setClientWindow(this);
    s->setBroadcastMember(false);
    s->setCallState(XferAwaitFileName);
    reader.expect(Type::Kcfnm, TransferNames::kMaxWireNameLength);
    phase = Phase::Running;
    sockets.QueueSend(accepted, TransferMessage{Type::Kcfak, {}, 0}.encode());
    setStatus(kAuthenticating);
    // Bytes that came behind the call set-up's last message are announced to this transfer now.
    sockets.RearmDataReady(accepted);
}

void CFileTransfer::cancel() {
    if (phase != Phase::Running)
        return;
    endWith(kCancelled, kCancelledPrefix, QString());
}

// ---- socket events ---------------------------------------------------------------------------

bool CFileTransfer::event(QEvent* e) {
    const auto* message = dynamic_cast<const CRegisteredMessage*>(e);
    if (!message)
        return QObject::event(e);
    const QEvent::Type type = e->type();
    if (type != ORV_SM_CONNECTED && type != ORV_SM_DATAREADY && type != ORV_SM_CLOSED &&
        type != ORV_SM_ERROR && type != ORV_SM_NOTCONNECTED)
        return QObject::event(e);
    if (static_cast<SocketId>(message->secondParam()) != socketId || phase != Phase::Running)
        return true;
    if (type == ORV_SM_CONNECTED)
        onConnected();
    else if (type == ORV_SM_DATAREADY)
        onDataReady();
    else if (type == ORV_SM_CLOSED)
        onClosed();
    else if (type == ORV_SM_NOTCONNECTED)
        onNotConnected();
    else
        onSocketError(static_cast<int>(message->firstParam()));
    return true;
}

void CFileTransfer::onConnected() {
    CManagedSocket* s = sockets.socket(socketId);
    if (!s || s->kind() != kSocketConnection)
        return;
    s->setCallState(kAwaitKhiam);
    handshake.expect(HandshakeMessage::Type::Khiam, kMaxPeerNameLength);
    setStatus(kAuthenticating);
}

void CFileTransfer::onDataReady() {
    CManagedSocket* s = sockets.socket(socketId);
    if (!s || !sockets.IsOpen(socketId))
        return;
    if (s->kind() != kSocketConnection) {
        sockets.RearmDataReady(socketId);
        return;
    }
    // From the data phase on only the worker reads; while the file-exists question is open what
    // arrives waits.
    if (dataPhase || awaitingAnswer)
        return;
    if (s->callState() == XferReceiving) {
        startWorker();
        return;
    }
    s->readAvailable(kReadPerNotice);
    readMessages();
}

// The connection ended. Before the data phase nothing was moved, so that is a failure whatever
// the counters say; during it, the bytes that remain decide.
void CFileTransfer::onClosed() {
    if (!sockets.IsInTable(socketId))
        return;
    if (transferSide == Side::Receiving && dataPhase) {
        // The worker may still hold what arrived before the end; it ends by itself once it has
        // written that and seen the end too, and the outcome is judged then.
        return;
    }
    const CManagedSocket* s = sockets.socket(socketId);
    const bool beforeData =
        transferSide == Side::Sending ? !dataPhase : s->callState() != XferReceiving;
    judgeByBytes(beforeData);
}

void CFileTransfer::onNotConnected() {
    endWith(kConnectionFailed, kFailedPrefix, SoundEvent::TransferFailed);
}

// A reset is how a peer ends a connection; any other error is shown, and the close that follows
// decides the outcome.
void CFileTransfer::onSocketError(int code) {
    if (code == WinsockError::ConnectionReset)
        return;
    host.showError(QString::asprintf("Winsock Error %d on socket %d", code, int(socketId)),
                   kSocketErrorCaption);
}

// ---- messages before the data phase ---------------------------------------------------------

void CFileTransfer::readMessages() {
    for (;;) {
        CManagedSocket* s = sockets.socket(socketId);
        if (!s || phase != Phase::Running || awaitingAnswer || dataPhase)
            return;
        if (s->callState() == XferReceiving) {
            // Data that came right behind KCFNM starts the data phase at once.
            if (!s->inbound().isEmpty()) {
                startWorker();
                return;
            }
            break;
        }
        if (!takeMessage(*s))
            break;
    }
    if (phase == Phase::Running && !awaitingAnswer && !dataPhase)
        sockets.RearmDataReady(socketId);
}

bool CFileTransfer::takeMessage(CManagedSocket& s) {
    const int state = s.callState();
    const bool handshaking = state == kAwaitKhiam || state == kAwaitKhkiv;
    if (!handshaking && state != XferAwaitFileName && state != XferAwaitNameAck &&
        state != XferAwaitDataAck)
        return false;
    bool complete = false;
    bool tooLong = false;
    bool begun = false;
    if (handshaking) {
        const CHandshakeReader::Status status = handshake.take(s.inbound());
        complete = status == CHandshakeReader::Status::Complete;
        tooLong = status == CHandshakeReader::Status::TooLong;
        begun = handshake.begun();
    } else {
        const CTransferReader::Status status = reader.take(s.inbound());
        complete = status == CTransferReader::Status::Complete;
        tooLong = status == CTransferReader::Status::TooLong;
        begun = reader.begun();
    }
    if (!complete && !tooLong) {
        // The time limit counts from the first byte of the awaited message.
        if (begun && limitTimer == 0)
            startLimit();
        return false;
    }
    stopLimit();
    if (tooLong) {
        if (state == XferAwaitFileName)
            fail(kFailed, SoundEvent::TransferFailed);
        else
            fail(kConnectionFailed, SoundEvent::ConnectFailed);
        return false;
    }
    switch (state) {
    case kAwaitKhiam:
        onReceiverIntroduced(handshake.message().name);
        break;
    case kAwaitKhkiv:
        onAnswer(handshake.message().number);
        break;
    case XferAwaitNameAck:
        onNameAck();
        break;
    case XferAwaitDataAck:
        onDataAck();
        break;
    default:
        onFileName(reader.message());
        break;
    }
    return true;
}

void CFileTransfer::onReceiverIntroduced(const QByteArray& name) {
    CManagedSocket* s = sockets.socket(socketId);
    s->setPeerName(name);
    const QByteArray ownName =
        EffectiveUserName(settings, QByteArray(kCallingUserNameDefault)).left(kMaxPeerNameLength);
    s->setCallState(kAwaitKhkiv);
    handshake.expect(HandshakeMessage::Type::Khkiv, kMaxPeerNameLength);
    sockets.QueueSend(
        socketId, HandshakeMessage{HandshakeMessage::Type::Kriam, kCallKindFile, ownName}.encode());
}

void CFileTransfer::onAnswer(qint32 answer) {
    if (answer == kRefused) {
        endWith(kRefusedText, QString(), SoundEvent::ConnectionRefused);
    } else if (answer == kAccepted) {
        sockets.socket(socketId)->setCallState(XferAwaitNameAck);
        reader.expect(Type::Kcfak, 0);
    } else {
        // An answer that is not understood changes nothing.
        handshake.expect(HandshakeMessage::Type::Khkiv, kMaxPeerNameLength);
    }
}

// The receiver is ready for the name: the file's length now is what is announced.
void CFileTransfer::onNameAck() {
    const qint64 length = file.size();
    if (length > kMaxFileSize) {
        fail(kFailed, SoundEvent::TransferFailed);
        return;
    }
    sockets.socket(socketId)->setCallState(XferAwaitDataAck);
    reader.expect(Type::Kcfak, 0);
    sockets.QueueSend(socketId, TransferMessage{Type::Kcfnm, travelName, qint32(length)}.encode());
    setStatus(kWaitingForAck);
}

void CFileTransfer::onDataAck() {
    started = QDateTime::currentSecsSinceEpoch();
    setStatus(kSending);
    Q_EMIT progressChanged();
    startWorker();
}

void CFileTransfer::onFileName(const TransferMessage& message) {
    const std::optional<QString> name = TransferNames::localName(message.name);
    if (message.size < 0 || !name) {
        fail(kFailed, SoundEvent::TransferFailed);
        return;
    }
    nameShown = *name;
    total = message.size;
    remaining = total;
    done = 0;
    const QString destination = DownloadFolder::current(settings) + *name;
    if (!pathExists(destination)) {
        openDestination(destination);
        return;
    }
    awaitingAnswer = true;
    QPointer<CFileTransfer> self(this);
    auto answered = std::make_shared<bool>(false);
    // The answer is acted on from the event loop, never inside the host's call, and only once.
    host.askOverwrite(destination, [self, answered](std::optional<QString> path) {
        if (*answered || !self)
            return;
        *answered = true;
        QMetaObject::invokeMethod(
            self.data(),
            [self, path] {
                if (self)
                    self->onDestinationAnswered(path);
            },
            Qt::QueuedConnection);
    });
}

void CFileTransfer::onDestinationAnswered(const std::optional<QString>& path) {
    if (phase != Phase::Running || !awaitingAnswer)
        return;
    awaitingAnswer = false;
    if (!path) {
        endWith(kTransferCancelled, kFailedPrefix, QString());
        return;
    }
    openDestination(*path);
    readMessages();
}

void CFileTransfer::openDestination(const QString& path) {
    const QString held = comparablePath(path);
    if (heldDestinations().contains(held)) {
        // Two transfers into one file would interleave their blocks.
        host.showError(QStringLiteral("Another transfer is already receiving into the file:\n\n") +
                           path,
                       kErrorCaption);
        endWith(kUnableToOpenFile, kFailedPrefix, QString());
        return;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        host.showError(kUnableToOpen + path, kErrorCaption);
        endWith(kUnableToOpenFile, kFailedPrefix, QString());
        return;
    }
    localFileOpen = true;
    heldDestination = comparablePath(path);
    heldDestinations().insert(heldDestination);
    localPath = QFileInfo(path).absoluteFilePath();
    sockets.socket(socketId)->setCallState(XferReceiving);
    started = QDateTime::currentSecsSinceEpoch();
    setStatus(kReceiving);
    Q_EMIT progressChanged();
    sockets.QueueSend(socketId, TransferMessage{Type::Kcfak, {}, 0}.encode());
}

// ---- the data phase --------------------------------------------------------------------------

void CFileTransfer::startWorker() {
    dataPhase = true;
    stopRequested = false;
    if (transferSide == Side::Sending)
        worker = std::thread([this] { sendBlocks(); });
    else
        worker = std::thread([this] { receiveBlocks(); });
}

// Worker thread. Each block goes out as its count and its bytes in one write, so that no
// segment carries a count alone.
void CFileTransfer::sendBlocks() {
    char* const buffer = sendBuffer.get();
    char* const data = buffer + CBlockStream::kCountSize;
    qint32 mark = CBlockStream::kAbortMark;
    WorkerEnd end = WorkerEnd::StreamEnded;
    for (;;) {
        if (stopRequested)
            break;
        const qint64 count = file.read(data, kBlockSize);
        if (count < 0 || stopRequested)
            break;
        if (count > 0) {
            const QByteArray head = WireFormat::encodeInteger(qint32(count));
            std::memcpy(buffer, head.constData(), CBlockStream::kCountSize);
            const int length = CBlockStream::kCountSize + int(count);
            if (sockets.SendBytes(socketId, buffer, length, false) < length || stopRequested)
                break;
            done.fetch_add(count, std::memory_order_relaxed);
            remaining.fetch_sub(count, std::memory_order_relaxed);
            noteProgress();
        }
        if (stopRequested)
            break;
        if (count < kBlockSize) {
            mark = CBlockStream::kEndMark;
            break;
        }
    }
    if (sockets.SendInteger(socketId, mark, false) && mark == CBlockStream::kEndMark)
        end = WorkerEnd::Done;
    QMetaObject::invokeMethod(
        this, [this, end] { onWorkerEnded(end); }, Qt::QueuedConnection);
}

// Worker thread. Takes in what has arrived, several blocks per read when they are there, and
// writes each whole block to the file.
void CFileTransfer::receiveBlocks() {
    CBlockStream& stream = *blocks;
    WorkerEnd end = WorkerEnd::StreamEnded;
    while (!stopRequested) {
        const CBlockStream::Item item = stream.next();
        if (item == CBlockStream::Item::NeedMore) {
            char* room = stream.room();
            const int count = sockets.ReceiveSome(socketId, room, stream.roomSize());
            if (count <= 0)
                break; // the connection ended or was closed
            stream.received(count);
            continue;
        }
        if (item == CBlockStream::Item::EndMark || item == CBlockStream::Item::AbortMark) {
            end = WorkerEnd::Done;
            break;
        }
        if (item == CBlockStream::Item::BadCount) {
            end = WorkerEnd::BadCount;
            break;
        }
        const qint64 written = file.write(stream.blockData(), stream.blockLength());
        if (written != stream.blockLength()) {
            end = WorkerEnd::WriteFailed;
            break;
        }
        done.fetch_add(written, std::memory_order_relaxed);
        remaining.fetch_sub(written, std::memory_order_relaxed);
        noteProgress();
    }
    QMetaObject::invokeMethod(
        this, [this, end] { onWorkerEnded(end); }, Qt::QueuedConnection);
}

// The receiver judges when its worker ends: at the end or abort mark, at the end of the
// connection, or at a block it refused or could not write. The sender waits for the receiver's
// close after its end mark, and judges at once only when the connection failed under it.
void CFileTransfer::onWorkerEnded(WorkerEnd end) {
    if (phase != Phase::Running)
        return;
    if (transferSide == Side::Sending && end == WorkerEnd::Done)
        return;
    stopWorker();
    judgeByBytes(end == WorkerEnd::BadCount || end == WorkerEnd::WriteFailed);
}

void CFileTransfer::stopWorker() {
    stopRequested = true;
    if (socketId != kNoSocket)
        sockets.CloseSocket(socketId); // every wait of the worker gives up at once
    if (worker.joinable())
        worker.join();
}

void CFileTransfer::noteProgress() {
    if (!progressPending.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { showProgress(); }, Qt::QueuedConnection);
}

void CFileTransfer::showProgress() {
    lastShownDone = bytesDone();
    Q_EMIT progressChanged();
    progressInterval.start();
}

// ---- outcomes --------------------------------------------------------------------------------

// At least the announced bytes moved: complete (also when more came than announced).
void CFileTransfer::judgeByBytes(bool failed) {
    stopWorker();
    if (failed || bytesRemaining() > 0)
        endWith(kFailed, kFailedPrefix, SoundEvent::TransferFailed);
    else
        endWith(kComplete, kCompletePrefix, SoundEvent::TransferComplete);
}

void CFileTransfer::fail(const QString& statusText, const QString& sound) {
    endWith(statusText, kFailedPrefix, sound);
}

// Every outcome: the worker stopped, the connection closed, the sound, then the texts.
void CFileTransfer::endWith(const QString& statusText, const QString& titlePrefix,
                            const QString& sound) {
    stopLimit();
    stopWorker();
    releaseDestination();
    awaitingAnswer = false;
    phase = Phase::Ended;
    progressInterval.stop();
    if (!sound.isEmpty())
        sounds.PlayEventSound(sound);
    prefix = titlePrefix;
    setStatus(statusText);
    Q_EMIT progressChanged();
}

void CFileTransfer::setStatus(const QString& text) {
    status = text;
    Q_EMIT statusChanged();
}

void CFileTransfer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != limitTimer) {
        QObject::timerEvent(event);
        return;
    }
    stopLimit();
    if (phase == Phase::Running)
        fail(kConnectionFailed, SoundEvent::ConnectFailed);
}

void CFileTransfer::startLimit() {
    stopLimit();
    limitTimer = startTimer(durations.tagWait, Qt::PreciseTimer);
}

void CFileTransfer::stopLimit() {
    if (limitTimer)
        killTimer(limitTimer);
    limitTimer = 0;
}

void CFileTransfer::releaseDestination() {
    if (!heldDestination.isEmpty())
        heldDestinations().remove(heldDestination);
    heldDestination.clear();
}
