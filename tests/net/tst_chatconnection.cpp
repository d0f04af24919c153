// Chat messages read from real loopback connections as a Remote Chat Window reads them: whole,
// in order, every one that arrived before the connection ended, and one connection never holds
// up another.

#include "ChatOwner.h"
#include "ConnectedPair.h"
#include "RawPeer.h"
#include "net/WinsockError.h"
#include "net/WireFormat.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <poll.h>

namespace {

using Type = ChatMessage::Type;

enum class Ending { PeerCloses, PeerResets, WriteFailsAfterReset };

QByteArray wireOf(const QList<ChatMessage>& messages) {
    QByteArray wire;
    for (const ChatMessage& m : messages)
        wire += m.encode();
    return wire;
}

// Waits, without handling any event, until the system holds `count` unread bytes for Kiv's end
// of the connection (loopback delivers them within the peer's send, so this rarely loops).
bool arrived(CManagedSocket& socket, int count) {
    const QDeadlineTimer deadline(5000);
    while (socket.bytesAvailable() < count && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    return socket.bytesAvailable() >= count;
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class ChatConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The peer sends its last messages and the connection ends at once; the owner gets every
    // one of them before it hears of the end, however the end came. The long text is larger than
    // the inbound buffer and than one notice's read, so it takes many notices.
    void lastWordsComeBeforeTheClose_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("longText");
        QTest::addColumn<int>("code");
        QTest::newRow("peer closes") << Ending::PeerCloses << 300 * 1024 << 0;
        // A reset throws away what the peer's system has not sent yet: the words fit in one go.
        QTest::newRow("peer resets")
            << Ending::PeerResets << 20 * 1024 << int(WinsockError::ConnectionReset);
        QTest::newRow("a write to the reset peer fails first")
            << Ending::WriteFailsAfterReset << 20 * 1024 << int(WinsockError::ConnectionReset);
    }
    void lastWordsComeBeforeTheClose() {
        QFETCH(Ending, ending);
        QFETCH(int, longText);
        QFETCH(int, code);
        ConnectedPair pair;
        RawPeer peer(pair.manager->bindAddress(), pair.port(), 0, 1024 * 1024);
        const quint16 peerPort = peer.localPort();
        const SocketId kiv = pair.waitForAccepted(1);
        QVERIFY(kiv != kNoSocket);
        CManagedSocket* socket = pair.manager->socket(kiv);
        const int fd = descriptorOfConnection(pair.port(), peerPort);
        QVERIFY(fd >= 0);
        ChatOwner owner(*pair.manager);
        owner.adopt(kiv); // no event is handled until everything below has happened

        const QList<ChatMessage> words{
            ChatMessage::replace(0, 0, "b"),
            ChatMessage::replace(1, 1, "y"),
            ChatMessage::replace(2, 2, QByteArray(longText, 'e')),
            ChatMessage::select(0, 3),
            ChatMessage::withoutFields(Type::Kcpos),
        };
        const QByteArray wire = wireOf(words);
        QVERIFY(peer.send(wire));
        if (ending == Ending::PeerCloses) {
            peer.close();
        } else {
            QVERIFY(arrived(*socket, int(wire.size())));
            peer.close(true);
        }
        if (ending == Ending::WriteFailsAfterReset) {
            pollfd reset{fd, 0, 0}; // POLLERR and POLLHUP are always reported
            QCOMPARE(::poll(&reset, 1, 5000), 1);
            QVERIFY(!pair.manager->QueueSend(kiv, ChatMessage::select(0, 0).encode()));
            QCOMPARE(pair.manager->QueueBroadcast("KCEMT"), 0); // nothing more goes out on it
        }

        QVERIFY(waitUntil([&] { return owner.closeAt(kiv) >= 0; }));
        QCOMPARE(owner.messagesOf(kiv), words);
        QCOMPARE(owner.closeAt(kiv), int(words.size()));
        QCOMPARE(owner.log.last().code, code);
        QCoreApplication::processEvents();
        QCOMPARE(owner.log.size(), words.size() + 1); // one close, nothing after it
    }

    // One peer stops in the middle of a message; the other's messages are applied meanwhile,
    // and the stopped message is applied whole once its last bytes come.
    void peerStoppedMidMessageHoldsUpNobody() {
        ConnectedPair pair;
        ChatOwner owner(*pair.manager);
        RawPeer stopped(pair.manager->bindAddress(), pair.port());
        const SocketId stoppedId = pair.waitForAccepted(1);
        RawPeer typing(pair.manager->bindAddress(), pair.port());
        const SocketId typingId = pair.waitForAccepted(2);
        QVERIFY(stoppedId != kNoSocket && typingId != kNoSocket);
        owner.adopt(stoppedId);
        owner.adopt(typingId);

        const QByteArray halted = ChatMessage::replace(5, 9, "half and half").encode();
        QVERIFY(stopped.send(halted.left(20)));
        const QList<ChatMessage> said{ChatMessage::replace(0, 0, "o"),
                                      ChatMessage::replace(1, 1, "k"),
                                      ChatMessage::withoutFields(Type::Kcsth)};
        for (const ChatMessage& m : said)
            QVERIFY(typing.send(m.encode()));
        QVERIFY(waitUntil([&] { return owner.messagesOf(typingId).size() == said.size(); }));
        QCOMPARE(owner.messagesOf(typingId), said);
        QVERIFY(owner.messagesOf(stoppedId).isEmpty());

        QVERIFY(stopped.send(halted.mid(20)));
        QVERIFY(waitUntil([&] { return !owner.messagesOf(stoppedId).isEmpty(); }));
        QCOMPARE(owner.messagesOf(stoppedId),
                 QList<ChatMessage>{ChatMessage::replace(5, 9, "half and half")});
    }

    // A text longer than a mirror may grow is refused when its length arrives: the connection is
    // broken off before anything is set aside for it, after the messages ahead of it.
    void overlongTextBreaksTheConnectionOff_data() {
        QTest::addColumn<qint32>("length");
        QTest::newRow("one byte over") << CChatReader::kDefaultMaxTextLength + 1;
        QTest::newRow("the largest integer") << qint32(0x7FFFFFFF);
    }
    void overlongTextBreaksTheConnectionOff() {
        QFETCH(qint32, length);
        ConnectedPair pair;
        QVERIFY(pair.connect());
        ChatOwner owner(*pair.manager);
        owner.adopt(pair.kiv);
        pair.peerSend("KCEMT" + QByteArray("KCTXT") + WireFormat::encodeInteger(0) +
                      WireFormat::encodeInteger(0) + WireFormat::encodeInteger(length) + "text");
        QVERIFY(waitUntil([&] { return owner.closeAt(pair.kiv) >= 0; }));
        QCOMPARE(owner.messagesOf(pair.kiv),
                 QList<ChatMessage>{ChatMessage::withoutFields(Type::Kcemt)});
        QCOMPARE(owner.log.last().code, int(WinsockError::ConnectionAborted));
        QTRY_COMPARE(pair.peer.state(), QAbstractSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(ChatConnectionTest)
#include "tst_chatconnection.moc"
