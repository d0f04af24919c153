// How messages leave Kiv: each in one write, in order, never waiting for a peer, with a bounded
// queue per connection that breaks off a peer that stops reading. Real loopback connections.

#include "ConnectedPair.h"
#include "ProcessUsage.h"
#include "RawPeer.h"
#include "chat/ChatMessage.h"
#include "net/WinsockError.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <linux/tcp.h>

#include <algorithm>
#include <memory>

namespace {

using Type = ChatMessage::Type;

constexpr int kSmallReceiveBuffer = 4096;
constexpr qsizetype kQueueLimit = CManagedSocket::kSendQueueLimit;

// Data segments that the system has sent on `fd` so far.
quint32 dataSegmentsOut(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return info.tcpi_data_segs_out;
}

// A message of `size` text bytes that tells where it belongs: its position is `number`, its text
// that number's letter over and over.
QByteArray numbered(int number, qsizetype size) {
    return ChatMessage::replace(number, number, QByteArray(size, char('a' + number % 26))).encode();
}

// What `socket` has received, once `count` bytes have come or nothing more comes in time.
QByteArray receive(QTcpSocket* socket, qsizetype count) {
    QByteArray received = socket->readAll(); // bytes may have come while events were handled
    while (received.size() < count && socket->waitForReadyRead(5000))
        received += socket->readAll();
    return received;
}

// Reads on a thread of its own, so that the test's event loop goes on meanwhile.
struct ReadingThread {
    QByteArray received;
    bool ended = false;
    std::unique_ptr<QThread> thread;

    ReadingThread(RawPeer& peer, qsizetype count) {
        thread.reset(
            QThread::create([this, &peer, count] { received = peer.read(count, 30000, &ended); }));
        thread->start();
    }
    bool finished() const { return thread->isFinished(); }
};

} // namespace

class SendQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Typing goes out as it is typed: with the connection idle, each message leaves at once, in
    // one segment of its own, without waiting for the acknowledgement of the one before.
    void eachMessageLeavesInOneSegment_data() {
        QTest::addColumn<bool>("placedCall");
        QTest::newRow("accepted connection") << false;
        QTest::newRow("placed call") << true;
    }
    void eachMessageLeavesInOneSegment() {
        QFETCH(bool, placedCall);
        ConnectedPair pair;
        QTcpServer server;
        QTcpSocket* far = &pair.peer;
        SocketId kiv = kNoSocket;
        if (placedCall) {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            kiv = pair.manager->CreateSocket(kSocketConnection, server.serverPort(),
                                             QStringLiteral("127.0.0.1"));
            QVERIFY(pair.window.waitFor(ORV_SM_CONNECTED, kiv));
            QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
            far = server.nextPendingConnection();
        } else {
            QVERIFY(pair.connect());
            kiv = pair.kiv;
        }
        const int fd = descriptorOfConnection(far->peerPort(), far->localPort());
        QVERIFY(fd >= 0);
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        QCOMPARE(noDelay, 1);

        const QList<ChatMessage> typing{
            ChatMessage::replace(0, 0, "H"),    ChatMessage::replace(1, 1, "i"),
            ChatMessage::replace(2, 2, "\r\n"), ChatMessage::select(0, 2),
            ChatMessage::replace(0, 2, ""),     ChatMessage::withoutFields(Type::Kcsth),
            ChatMessage::replace(0, 0, "x"),    ChatMessage::withoutFields(Type::Kcemt),
        };
        const quint32 segmentsBefore = dataSegmentsOut(fd);
        for (const ChatMessage& message : typing) {
            const QByteArray bytes = message.encode();
            QVERIFY(pair.manager->QueueSend(kiv, bytes));
            QCOMPARE(pair.manager->socket(kiv)->queuedBytes(), qsizetype(0));
            QCOMPARE(receive(far, bytes.size()), bytes);
        }
        QCOMPARE(dataSegmentsOut(fd) - segmentsBefore, quint32(typing.size()));
    }

    // Broadcasts to a call that is still being placed wait for the connection, then leave first.
    void messagesQueuedWhileConnectingLeaveOnceConnected_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("dotted address") << QStringLiteral("127.0.0.1");
        QTest::newRow("host name being looked up") << QStringLiteral("localhost");
    }
    void messagesQueuedWhileConnectingLeaveOnceConnected() {
        QFETCH(QString, host);
        ConnectedPair pair;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const SocketId kiv = pair.manager->CreateSocket(kSocketConnection, server.serverPort(),
                                                        host, nullptr, nullptr, true);
        const QByteArray first = ChatMessage::replace(0, 0, "a").encode();
        const QByteArray second = ChatMessage::withoutFields(Type::Kcemt).encode();
        QCOMPARE(pair.manager->QueueBroadcast(first), 1);
        QCOMPARE(pair.manager->QueueBroadcast(second), 1);
        QCOMPARE(pair.window.countOf(ORV_SM_CONNECTED), 0);
        QVERIFY(pair.window.waitFor(ORV_SM_CONNECTED, kiv));
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
        QTcpSocket* far = server.nextPendingConnection();
        QCOMPARE(receive(far, first.size() + second.size()), first + second);
    }

    // A peer that does not read: what the system cannot take waits in the queue, which costs no
    // processor time while it waits, and once the peer reads, every message arrives whole and in
    // order, however the writes were cut.
    void fullQueueWaitsQuietlyAndDrainsInOrder() {
        ConnectedPair pair;
        RawPeer peer(pair.manager->bindAddress(), pair.port(), kSmallReceiveBuffer);
        QVERIFY(peer.connected());
        const SocketId kiv = pair.waitForAccepted(1);
        QVERIFY(kiv != kNoSocket);
        CManagedSocket* socket = pair.manager->socket(kiv);

        // Past what the system's buffers take, until half the queue is in use.
        QByteArray expected;
        for (int i = 0; socket->queuedBytes() < kQueueLimit / 2; ++i) {
            const QByteArray message = numbered(i, 1 + (i * 7919) % 40000);
            QVERIFY(pair.manager->QueueSend(kiv, message));
            expected += message;
        }

        const qint64 cpuBefore = processCpuMs();
        QTimer observation;
        observation.setSingleShot(true);
        QSignalSpy observed(&observation, &QTimer::timeout);
        observation.start(300);
        QVERIFY(observed.wait(5000)); // the event loop runs meanwhile, the queue stays full
        const qint64 cpu = processCpuMs() - cpuBefore;
        QVERIFY2(cpu < 50, qPrintable(QStringLiteral("%1 ms").arg(cpu)));

        ReadingThread reader(peer, expected.size());
        QVERIFY(waitUntil([&] { return reader.finished(); }, 30000));
        QCOMPARE(socket->queuedBytes(), qsizetype(0));
        QCOMPARE(reader.received.size(), expected.size());
        QVERIFY(reader.received == expected);
        QCOMPARE(pair.window.countOf(ORV_SM_CLOSED) + pair.window.countOf(ORV_SM_ERROR), 0);
    }

    // A broadcast to two peers, one of which stops reading: the other gets every message at
    // once, no broadcast handles an event or waits, and the stalled peer's queue grows to its
    // bound, then its connection is broken off and reported closed.
    void stalledPeerIsBrokenOffOthersGoOn() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        QByteArray live;
        QObject::connect(&pair.peer, &QTcpSocket::readyRead, &pair.peer,
                         [&] { live += pair.peer.readAll(); });
        RawPeer stalled(pair.manager->bindAddress(), pair.port(), kSmallReceiveBuffer);
        const SocketId stalledId = pair.waitForAccepted(2);
        QVERIFY(stalledId != kNoSocket && stalledId != pair.kiv);
        pair.manager->socket(pair.kiv)->setBroadcastMember(true);
        pair.manager->socket(stalledId)->setBroadcastMember(true);

        constexpr qsizetype kMessageText = 256 * 1024;
        QByteArray expected;
        qsizetype deepest = 0;
        bool eventHandledInABroadcast = false;
        bool zeroTimerFired = false;
        for (int i = 0; i < 200 && pair.window.countOf(ORV_SM_CLOSED) == 0; ++i) {
            const QByteArray message = numbered(i, kMessageText);
            zeroTimerFired = false;
            QTimer::singleShot(0, &pair.peer, [&] { zeroTimerFired = true; });
            const int taken = pair.manager->QueueBroadcast(message);
            eventHandledInABroadcast |= zeroTimerFired;
            expected += message;
            deepest = std::max(deepest, pair.manager->socket(stalledId)->queuedBytes());
            QVERIFY(taken == 2 || taken == 1);
            QVERIFY(waitUntil([&] { return live.size() == expected.size(); }));
            if (taken == 1) // the stalled peer's queue overflowed with this one
                QVERIFY(pair.window.waitFor(ORV_SM_CLOSED, stalledId));
        }
        QVERIFY(!eventHandledInABroadcast);
        QCOMPARE(pair.window.countOf(ORV_SM_CLOSED, stalledId), 1);
        QCOMPARE(pair.window.last(ORV_SM_CLOSED)->code, qintptr(WinsockError::NoBufferSpace));
        QVERIFY2(deepest <= kQueueLimit && deepest > kQueueLimit - 2 * kMessageText,
                 qPrintable(QString::number(deepest)));
        QCOMPARE(pair.window.countOf(ORV_SM_CLOSED, pair.kiv), 0);
        QCOMPARE(pair.window.countOf(ORV_SM_ERROR), 0);

        // From now on broadcasts reach only the live peer, and the stalled one sees its
        // connection end once it reads what got through.
        const QByteArray after = ChatMessage::withoutFields(Type::Kcemt).encode();
        QCOMPARE(pair.manager->QueueBroadcast(after), 1);
        expected += after;
        QVERIFY(waitUntil([&] { return live.size() == expected.size(); }));
        QVERIFY(live == expected);
        bool ended = false;
        stalled.read(expected.size(), 10000, &ended);
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(SendQueueTest)
#include "tst_sendqueue.moc"
