#pragma once

/*
 * One file transfer, on either end, over a connection of its own to port 7001 (its messages,
 * byte by byte, are in TransferMessage.h and net/HandshakeMessage.h):
 *
 *   sender (caller)                          receiver (answerer)
 *     state 2    <- KHIAM name                 (call set-up, then the user accepts)
 *                -> KRIAM 3, name
 *     state 3    <- KHKIV 1 (0: refused)
 *     state 101  <- KCFAK                      startReceive: sends KCFAK, state 100
 *                -> KCFNM name, size           state 100: checks the name, opens the file
 *     state 103  <- KCFAK                      state 102
 *     data phase -> count, bytes ... -1        worker: blocks into the file; -1 ends it
 *                <- close                      outcome, close
 *
 * Up to the data phase everything runs on the user-interface thread and never waits: bytes
 * collect in the connection's inbound buffer and a message is acted on once it is whole, with
 * a time limit (KivDurations::tagWait) counted from the first byte of the awaited message. The
 * data phase runs on a worker thread of the transfer's own, which alone reads (receiver) or
 * writes (sender) the connection until it ends; the user-interface thread only asks it to stop
 * and closes the connection, which makes its waits give up at once.
 */

#include "base/KivDurations.h"
#include "net/CHandshakeReader.h"
#include "net/SocketId.h"
#include "transfer/CTransferReader.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class CBlockStream;
class CFileTransferHost;
class CManagedSocket;
class CSettingsStore;
class CSocketManager;
class CSoundEvents;
class QEvent;
class QTimerEvent;

// The owner of one transfer: its connection, its local file, its data buffer, its counters and
// its worker. It is the connection's event and client window. The window that shows it reads
// statusText(), titlePrefix(), running() (Cancel enabled, Close disabled) and the figures, and
// redraws on statusChanged() and progressChanged().
//
// Outcomes, each with the connection closed and running() false:
//   "Transfer Complete" (title "Complete - "), "Transfer Failed", "Connection Failed",
//   "Transfer Cancelled", "Unable to Open File", "Invalid Socket", "Couldn't Create Socket"
//   (each "Failed - "), "Cancelled" ("Cancelled - ") and "Connection Refused" (title unchanged).
class CFileTransfer : public QObject {
    Q_OBJECT

public:
    enum class Side { Sending, Receiving };

    static constexpr int kBlockSize = 8192;
    // The largest file the size field can announce (a signed 32-bit count).
    static constexpr qint64 kMaxFileSize = 0x7FFFFFFF;

    CFileTransfer(CSocketManager& sockets, CSettingsStore& settings, CSoundEvents& sounds,
                  CFileTransferHost& host, const KivDurations& durations = {},
                  QObject* parent = nullptr);
    // Stops the worker and waits for it, then closes the file and removes the connection.
    ~CFileTransfer() override;

    // Sender: opens `filePath` and calls `peerAddress` on port 7001. False when the file cannot
    // be opened or is too large to announce: the host has shown why, no connection was made and
    // the transfer is over before it began (the window is not shown). True otherwise, also when
    // the connection could not be created ("Couldn't Create Socket").
    bool startSend(const QString& peerAddress, const QString& filePath);
    // Receiver: takes over a connection whose call set-up has accepted a file (KHKIV 1 sent).
    // Bytes already buffered on it are read by this transfer.
    void startReceive(SocketId accepted);
    // The Cancel button: only while the transfer runs. Ends it as "Cancelled"; the peer learns of
    // it from the connection's end (or the sender's abort mark).
    void cancel();

    Side side() const { return transferSide; }
    SocketId connection() const { return socketId; }
    QString statusText() const { return status; }
    // "", "Failed - ", "Complete - " or "Cancelled - ": put before the window's title.
    QString titlePrefix() const { return prefix; }
    // Between the start and the outcome: Cancel enabled, Close disabled.
    bool running() const { return phase == Phase::Running; }
    bool ended() const { return phase == Phase::Ended; }

    // The local file: the sender's chosen file, the receiver's destination once it is open.
    QString filePath() const { return localPath; }
    bool fileOpen() const { return localFileOpen; }
    // The name the file travels under (the receiver shows the name it stores).
    QString shownName() const { return nameShown; }

    // Counters: the size announced, bytes moved and bytes still to come (below 0 when more came
    // than announced). Exact once the transfer has ended; during the data phase, as far as the
    // worker has got. startTime: when the data phase began, in whole seconds since 1970.
    qint64 totalBytes() const { return total; }
    qint64 bytesDone() const { return done.load(std::memory_order_relaxed); }
    qint64 bytesRemaining() const { return remaining.load(std::memory_order_relaxed); }
    qint64 startTime() const { return started; }

Q_SIGNALS:
    // The status text, the title prefix or running() changed.
    void statusChanged();
    // The counters moved. Coalesced: while one notification is being shown, further blocks do
    // not queue more; the figures read when it is handled are the current ones.
    void progressChanged();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Phase { Idle, Running, Ended };
    // How a worker ended.
    enum class WorkerEnd { Done, StreamEnded, BadCount, WriteFailed };

    void onConnected();
    void onDataReady();
    void onClosed();
    void onNotConnected();
    void onSocketError(int code);

    void readMessages();
    // Acts on the awaited message if it is whole; false when more bytes are needed.
    bool takeMessage(CManagedSocket& socket);
    void onReceiverIntroduced(const QByteArray& name);
    void onAnswer(qint32 answer);
    void onNameAck();
    void onDataAck();
    void onFileName(const TransferMessage& message);
    void onDestinationAnswered(const std::optional<QString>& path);
    void openDestination(const QString& path);

    void startWorker();
    void sendBlocks();
    void receiveBlocks();
    void onWorkerEnded(WorkerEnd end);
    void stopWorker();
    void noteProgress();
    void showProgress();

    void judgeByBytes(bool failed);
    void fail(const QString& statusText, const QString& sound);
    void endWith(const QString& statusText, const QString& titlePrefix, const QString& sound);
    void setStatus(const QString& text);
    void startLimit();
    void stopLimit();
    void releaseDestination();

    CSocketManager& sockets;
    CSettingsStore& settings;
    CSoundEvents& sounds;
    CFileTransferHost& host;
    const KivDurations durations;

    Side transferSide = Side::Sending;
    Phase phase = Phase::Idle;
    SocketId socketId = kNoSocket;
    QString status;
    QString prefix;

    QFile file;
    bool localFileOpen = false;
    QString localPath;
    QString nameShown;
    QByteArray travelName;
    QString heldDestination; // the receiver's destination, while this transfer holds it

    CHandshakeReader handshake;
    CTransferReader reader;
    int limitTimer = 0;
    bool awaitingAnswer = false; // the file-exists question is open
    bool dataPhase = false;      // the worker has been started

    // The data phase. The sender's buffer holds a count and a block, sent in one write; the
    // receiver's stream holds several blocks. Allocated once per transfer.
    std::unique_ptr<char[]> sendBuffer;
    std::unique_ptr<CBlockStream> blocks;
    std::thread worker;
    std::atomic<bool> stopRequested{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> remaining{0};
    qint64 total = 0;
    qint64 started = 0;

    // Progress reaches the user-interface thread at most once per interval: a notice is posted
    // only while none is outstanding, and the interval timer looks once more for what came since.
    std::atomic<bool> progressPending{false};
    QTimer progressInterval;
    qint64 lastShownDone = -1;
};
