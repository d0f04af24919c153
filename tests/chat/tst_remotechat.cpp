// Remote Chat Windows on real loopback connections, with a small host in place of the
// application: what a peer sends shows whole, in order and only in its own window; what the
// window answers goes to that peer alone; a peer that breaks the bounds is cut off.

#include "../net/EventRecorder.h"
#include "../net/RawPeer.h"
#include "FakeViewHost.h"
#include "base/CommandIds.h"
#include "base/KivMessages.h"
#include "chat/CKivView.h"
#include "chat/CRemoteChat.h"
#include "frame/CChildFrame.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/WireFormat.h"
#include "sound/SoundEvents.h"
#include "widgets/CMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Type = ChatMessage::Type;

const QString kKivAddress = QStringLiteral("127.0.0.158");
const QString kCalleeAddress = QStringLiteral("127.0.0.159");

// Stands in for the application: the socket manager, the Local Broadcast Window, the sounds.
class Host : public FakeViewHost {
public:
    // What the window of `watched` showed when each sound was played.
    QList<QByteArray> mirrorAtSound;
    CKivView* watched = nullptr;

    void PlayEventSound(const QString& name) override {
        FakeViewHost::PlayEventSound(name);
        if (watched && watched->remoteChat())
            mirrorAtSound.append(watched->remoteChat()->mirror().text().text());
    }
};

QByteArray wireOf(const QList<ChatMessage>& messages) {
    QByteArray wire;
    for (const ChatMessage& m : messages)
        wire += m.encode();
    return wire;
}

// The plain text of a document as the mirror's display gives it.
QString shownText(const CKivView& view) {
    return view.remoteChat()->mirror().displayText().replace(QChar::ParagraphSeparator,
                                                             QLatin1Char('\n'));
}

// Kiv's side: a socket manager that listens on a port of its own, a Local Broadcast Window, and
// Remote Chat Windows that adopt the connections it accepts, each from a raw peer.
struct Kiv {
    EventRecorder frame;
    Host host;
    std::unique_ptr<CSocketManager> sockets;
    SocketId listener = kNoSocket;
    std::unique_ptr<CKivView> local;
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<std::unique_ptr<CKivView>> views;

    Kiv() {
        CNetworkSettings settings;
        settings.bindAddress = QHostAddress(kKivAddress);
        settings.firstProbePort = settings.lastProbePort = 0;
        sockets = std::make_unique<CSocketManager>(&frame, nullptr, settings);
        host.sockets = sockets.get();
        listener = sockets->CreateSocket(kSocketListening, 0);
        CViewSetup setup;
        setup.kind = WindowKind::Local;
        local = std::make_unique<CKivView>(host, setup);
    }
    ~Kiv() {
        views.clear();
        local.reset();
    }

    // A peer calls; a Remote Chat Window takes the connection as one accepted by the call set-up
    // and reads what came behind it.
    CKivView* accept(const QByteArray& peerName = "Cy") {
        const int before = frame.countOf(ORV_SM_ACCEPTED);
        peers.push_back(std::make_unique<RawPeer>(sockets->bindAddress(),
                                                  sockets->socket(listener)->localPort()));
        if (!frame.waitFor(ORV_SM_ACCEPTED, -1, 5000, before + 1))
            return nullptr;
        const auto id = static_cast<SocketId>(frame.last(ORV_SM_ACCEPTED)->socket);
        sockets->socket(id)->setPeerName(peerName);
        CViewSetup setup;
        setup.kind = WindowKind::Remote;
        setup.acceptedSocket = id;
        views.push_back(std::make_unique<CKivView>(host, setup));
        views.back()->OnInitialUpdate();
        sockets->RearmDataReady(id); // as the call set-up does once it has handed the call over
        return views.back().get();
    }
    RawPeer& peer(int i) { return *peers[size_t(i)]; }
    CManagedSocket* socketOf(const CKivView* view) { return sockets->socket(view->connection()); }
};

} // namespace

class RemoteChatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });
    }

    // The stream arrives a byte at a time; after every byte the window shows exactly the
    // messages that are whole by then.
    void everyByteBoundaryGivesTheSameMirror() {
        Kiv kiv;
        CKivView* view = kiv.accept();
        QVERIFY(view);
        const QList<ChatMessage> messages{
            ChatMessage::replace(0, 0, "Hello\r\nworld"),
            ChatMessage::replace(5, 7, QByteArray("\0,\n", 3)),
            ChatMessage::select(0, 4),
            ChatMessage::withoutFields(Type::Kcpos),
            ChatMessage::replace(0, 0, "again"),
            ChatMessage::replace(2, 4, QByteArray()),
        };
        QList<QByteArray> expected; // the mirror after each message
        QList<int> endsAt;
        {
            CRemoteMirror reference;
            QByteArray wire;
            for (const ChatMessage& m : messages) {
                reference.apply(m);
                expected.append(reference.text().text());
                wire += m.encode();
                endsAt.append(int(wire.size()));
            }
        }
        const QByteArray wire = wireOf(messages);
        CManagedSocket* socket = kiv.socketOf(view);
        for (int sent = 1; sent <= wire.size(); ++sent) {
            QVERIFY(kiv.peer(0).send(wire.mid(sent - 1, 1)));
            // Read as far as it goes: the system holds nothing more for Kiv.
            QVERIFY(
                waitUntil([&] { return socket->bytesAvailable() == socket->inbound().size(); }));
            QCoreApplication::processEvents();
            int whole = 0;
            while (whole < endsAt.size() && endsAt[whole] <= sent)
                ++whole;
            const QByteArray shown = whole == 0 ? QByteArray() : expected[whole - 1];
            QCOMPARE(view->remoteChat()->mirror().text().text(), shown);
            QCOMPARE(view->toPlainText(), shownText(*view));
        }
        QCOMPARE(view->toPlainText(),
                 QStringLiteral("Hello\u2400,\nworld\n*** Remote user closed broadcast window ***\n"
                                "agn"));
    }

    // A Local Broadcast Window holding 40 characters takes a call: the caller alone hears KCMOS
    // 40, and those 40 characters can no longer change.
    void acceptedCallAnnouncesTheLocalLength() {
        Kiv kiv;
        CKivView* first = kiv.accept("Ann");
        QVERIFY(first);
        QVERIFY(kiv.peer(0).read(9, 5000) == "KCMOS" + WireFormat::encodeInteger(0));
        kiv.local->insertPlainText(QString(40, QLatin1Char('t')));
        QCOMPARE(kiv.local->textLength(), 40);
        const QByteArray typed = ChatMessage::replace(0, 0, QByteArray(40, 't')).encode();
        QCOMPARE(kiv.peer(0).read(typed.size(), 5000), typed); // broadcast to the first peer

        CKivView* second = kiv.accept("Bob");
        QVERIFY(second);
        QCOMPARE(kiv.peer(1).read(9, 5000), "KCMOS" + WireFormat::encodeInteger(40));
        QCOMPARE(kiv.local->protectedStart(), 40);
        QVERIFY(kiv.socketOf(second)->broadcastMember());
        QCOMPARE(second->title(), QStringLiteral("Bob - Connected (IP Unavailable)"));
        bool ended = false;
        QVERIFY(kiv.peer(0).read(1, 200, &ended).isEmpty()); // nothing reached the first peer
        QVERIFY(!ended);
    }

    // The window that placed a call joins the broadcast only when it answers the peer's KCMOS,
    // and answers it once, on that connection, with the Local Broadcast Window's length then.
    void placedCallAnswersKcmosOnce() {
        Kiv kiv;
        CKivView* bystander = kiv.accept();
        QVERIFY(bystander);
        QCOMPARE(kiv.peer(0).read(9, 5000).left(5), QByteArray("KCMOS"));
        QTcpServer callee;
        QVERIFY(callee.listen(QHostAddress(kCalleeAddress), CSocketManager::kKivPort));
        kiv.local->insertPlainText(QStringLiteral("before"));
        const QByteArray before = ChatMessage::replace(0, 0, "before").encode();
        QCOMPARE(kiv.peer(0).read(before.size(), 5000), before);

        CViewSetup setup;
        setup.kind = WindowKind::Remote;
        setup.peerAddress = kCalleeAddress;
        setup.peerName = QStringLiteral("Dee");
        CKivView calling(kiv.host, setup);
        calling.OnInitialUpdate();
        QCOMPARE(calling.title(), QStringLiteral("Trying to connect to Dee..."));
        QVERIFY(callee.waitForNewConnection(5000));
        QTcpSocket* peer = callee.nextPendingConnection();
        QVERIFY(kiv.frame.waitFor(ORV_SM_CONNECTED, calling.connection()));
        CManagedSocket* socket = kiv.sockets->socket(calling.connection());
        QVERIFY(!socket->broadcastMember());
        QCOMPARE(kiv.local->protectedStart(), 0);

        // Typed while the call rings: not broadcast to this peer, counted in the answer.
        kiv.local->insertPlainText(QStringLiteral(" ring"));
        const QByteArray ring = ChatMessage::replace(6, 6, " ring").encode();
        QCOMPARE(kiv.peer(0).read(ring.size(), 5000), ring); // the bystander hears it
        // The call set-up's handshake is done: the connection is the window's from now on.
        socket->setEventWindow(&calling);
        kiv.sockets->RearmDataReady(calling.connection());
        peer->write(ChatMessage::withOffset(Type::Kcmos, 3).encode() +
                    ChatMessage::withOffset(Type::Kcmos, 3).encode());
        QVERIFY(waitUntil([&] { return peer->bytesAvailable() >= 9; }));
        QVERIFY(!waitUntil([&] { return peer->bytesAvailable() > 9; }, 200));
        QCOMPARE(peer->readAll(), ChatMessage::withOffset(Type::Kcmoa, 11).encode());
        QVERIFY(socket->broadcastMember());
        QCOMPARE(kiv.local->protectedStart(), 11);
        QCOMPARE(calling.remoteChat()->mirror().peerBase(), 3);
        bool ended = false;
        QVERIFY(kiv.peer(0).read(1, 200, &ended).isEmpty()); // the other peer heard no more
    }

    // One peer stops in the middle of a message; another's messages still show.
    void stalledPeerHoldsUpNobody() {
        Kiv kiv;
        CKivView* stalled = kiv.accept();
        CKivView* typing = kiv.accept();
        QVERIFY(stalled && typing);
        const QByteArray halted = ChatMessage::replace(0, 0, "half and half").encode();
        QVERIFY(kiv.peer(0).send(halted.left(15)));
        QVERIFY(kiv.peer(1).send(
            wireOf({ChatMessage::replace(0, 0, "o"), ChatMessage::replace(1, 1, "k")})));
        QVERIFY(waitUntil([&] { return typing->toPlainText() == QLatin1String("ok"); }));
        QVERIFY(stalled->toPlainText().isEmpty());
        QVERIFY(kiv.peer(0).send(halted.mid(15)));
        QVERIFY(
            waitUntil([&] { return stalled->toPlainText() == QLatin1String("half and half"); }));
    }

    // Everything the peer sent before it hung up shows before the window says the call ended.
    void lastWordsShowBeforeTheEnd() {
        Kiv kiv;
        CKivView* view = kiv.accept("Bob");
        QVERIFY(view);
        kiv.host.watched = view;
        // A peer that closes with bytes unread resets the connection and loses what it had not
        // sent yet: this one reads the window's KCMOS first.
        QCOMPARE(kiv.peer(0).read(9, 5000).left(5), QByteArray("KCMOS"));
        const QByteArray longText(200 * 1024, 'e');
        QVERIFY(kiv.peer(0).send(
            wireOf({ChatMessage::replace(0, 0, "by"), ChatMessage::replace(2, 2, longText),
                    ChatMessage::withoutFields(Type::Kcpos)})));
        kiv.peer(0).close();
        QVERIFY(waitUntil([&] { return view->title().endsWith(QLatin1String("Not Connected")); }));
        QCOMPARE(kiv.host.sounds, QStringList{SoundEvent::ConnectionClosed});
        const QByteArray all = "by" + longText + CRemoteMirror::closedNotice();
        QCOMPARE(kiv.host.mirrorAtSound.value(0), all);
        QVERIFY(view->title().startsWith(QLatin1String("Bob (")));
    }

    // A peer that would take the window past what it holds is cut off: nothing of the refused
    // message shows, the window says the call ended, and the peer sees the close.
    void overlongTextEndsTheCall_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("shown");
        const QByteArray fill = ChatMessage::replace(0, 0, "abc").encode();
        QTest::newRow("a text longer than any window")
            << fill + "KCTXT" + WireFormat::encodeInteger(0) + WireFormat::encodeInteger(0) +
                   WireFormat::encodeInteger(CChatText::kMaxLength + 1)
            << QByteArray("abc");
        QTest::newRow("a text that does not fit beside what is shown")
            << fill +
                   ChatMessage::replace(0, 0, QByteArray(CChatText::kMaxLength - 2, 'x')).encode()
            << QByteArray("abc");
    }
    void overlongTextEndsTheCall() {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, shown);
        Kiv kiv;
        CKivView* view = kiv.accept("Eve");
        QVERIFY(view);
        QVERIFY(kiv.peer(0).send(wire));
        QVERIFY(waitUntil([&] { return view->title().endsWith(QLatin1String("Not Connected")); }));
        QCOMPARE(view->remoteChat()->mirror().text().text(), shown);
        QCOMPARE(kiv.host.sounds, QStringList{SoundEvent::ConnectionClosed});
        QVERIFY(!kiv.sockets->IsOpen(view->connection()));
        bool ended = false;
        kiv.peer(0).read(1 << 20, 5000, &ended);
        QVERIFY(ended);
    }

    void titles_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("after");
        QTest::newRow("accepted call ended, address unknown")
            << "Bob - Connected (IP Unavailable)" << 1 << "Bob (IP Unavailable) - Not Connected";
        QTest::newRow("placed call ended, address unknown")
            << "Bob (IP Unavailable) - Connected" << 1 << "Bob (IP Unavailable) - Not Connected";
        QTest::newRow("ended with the address")
            << "Bob (10.0.0.2) - Connected" << 1 << "Bob (10.0.0.2) - Not Connected";
        QTest::newRow("call failed")
            << "Trying to connect to Bob..." << 1 << "Failed to connect to Bob";
        QTest::newRow("ends once")
            << "Bob (10.0.0.2) - Not Connected" << 1 << "Bob (10.0.0.2) - Not Connected";
        QTest::newRow("failed once")
            << "Failed to connect to Bob" << 1 << "Failed to connect to Bob";
        QTest::newRow("placed call accepted")
            << "Trying to connect to Bobby..." << 0 << "Bob (IP Unavailable) - Connected";
        QTest::newRow("address after the end keeps the end")
            << "Bob (IP Unavailable) - Not Connected" << 3 << "Bob (%1) - Not Connected";
        QTest::newRow("address while connected")
            << "Bob - Connected (IP Unavailable)" << 3 << "Bob (%1) - Connected";
    }
    void titles() {
        QFETCH(QString, before);
        QFETCH(int, form);
        QFETCH(QString, after);
        Kiv kiv;
        CKivView* view = kiv.accept("Bob");
        QVERIFY(view);
        QVERIFY(waitUntil([&] { return view->title().startsWith(QLatin1String("Bob (127")); }));
        view->kivDocument().setTitle(before);
        PostRegisteredMessage(view, KIV_KM_SETTITLE, 0, form);
        QTRY_COMPARE(view->title(),
                     after.replace(QLatin1String("%1"), kiv.socketOf(view)->peerAddress()));
    }

    // "Are you still there?" rings on the peer's side and here, and writes nothing anywhere.
    void stillThere() {
        Kiv kiv;
        CKivView* first = kiv.accept();
        CKivView* second = kiv.accept();
        QVERIFY(first && second);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(kiv.peer(i).read(9, 5000).left(5), QByteArray("KCMOS"));

        QVERIFY(kiv.peer(0).send(ChatMessage::withoutFields(Type::Kcsth).encode()));
        QVERIFY(waitUntil([&] { return !kiv.host.sounds.isEmpty(); }));
        QCOMPARE(kiv.host.sounds, QStringList{SoundEvent::StillThere});
        QVERIFY(first->toPlainText().isEmpty());

        // From a Remote window: its own peer only. From the Local window: every peer.
        QVERIFY(first->commandState(Command::AreYouStillThere).enabled);
        first->OnCommand(Command::AreYouStillThere);
        QCOMPARE(kiv.peer(0).read(5, 5000), QByteArray("KCSTH"));
        bool ended = false;
        QVERIFY(kiv.peer(1).read(1, 200, &ended).isEmpty());
        kiv.local->OnCommand(Command::AreYouStillThere);
        QCOMPARE(kiv.peer(0).read(5, 5000), QByteArray("KCSTH"));
        QCOMPARE(kiv.peer(1).read(5, 5000), QByteArray("KCSTH"));
        QCOMPARE(kiv.host.sounds, QStringList(3, SoundEvent::StillThere));
        QVERIFY(kiv.local->toPlainText().isEmpty());
    }

    // The read-only window still selects with the keyboard, and copying gives the peer's text
    // without the breaks that show a long line in pieces.
    void copyWithoutSoftBreaks() {
        Kiv kiv;
        CKivView* view = kiv.accept();
        QVERIFY(view);
        QByteArray line(5000, 'a');
        for (int i = 0; i < line.size(); i += 7)
            line[i] = 'b';
        QVERIFY(kiv.peer(0).send(ChatMessage::replace(0, 0, "top\r\n" + line).encode()));
        QVERIFY(waitUntil([&] { return view->remoteChat()->mirror().text().length() > 5000; }));
        QVERIFY(view->document()->blockCount() > 2); // the long line shows in pieces

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(view->commandState(Command::Copy).enabled);
        view->OnCommand(Command::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("top\nb"));

        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        view->OnCommand(Command::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("top\n") + QString::fromLatin1(line));
        QCOMPARE(view->toPlainText().remove(QLatin1Char('\n')).size(), 3 + line.size());
    }

    // Snapshot copies everything the window shows, the notice of a closed broadcast window
    // included, into a new modified document, and leaves the window as it was.
    void snapshotCopiesTheNotices() {
        Kiv kiv;
        CKivView* view = kiv.accept("Ann");
        QVERIFY(view);
        QVERIFY(kiv.peer(0).send(wireOf({ChatMessage::replace(0, 0, "hello\r\nworld"),
                                         ChatMessage::withoutFields(Type::Kcpos),
                                         ChatMessage::replace(0, 0, "again")})));
        const QByteArray shown = "hello\r\nworld" + CRemoteMirror::closedNotice() + "again";
        QVERIFY(waitUntil([&] { return view->remoteChat()->mirror().text().text() == shown; }));
        const QString title = view->title();
        view->OnCommand(Command::Snapshot);
        QCOMPARE(kiv.host.documents.size(), size_t(1));
        CKivView* copy = kiv.host.documents.front().get();
        QCOMPARE(copy->kind(), WindowKind::Document);
        QCOMPARE(copy->toPlainText(),
                 QString::fromLatin1(shown).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        QVERIFY(copy->toPlainText().contains(QLatin1String("*** Remote user closed broadcast")));
        QVERIFY(copy->kivDocument().isModified());
        const DecodedText saved = copy->windowText();
        QCOMPARE(TextFileCodec::encode(saved.text, saved.format), shown);
        QCOMPARE(view->remoteChat()->mirror().text().text(), shown);
        QCOMPARE(view->title(), title);
    }

    // Closing a Remote Chat Window that received text asks whether to save it while its call is
    // still connected. Yes saves what the peer sent exactly, without the breaks that show a long
    // line in pieces; Cancel keeps the window and its call.
    void closingAsksToSaveFirst_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
        QTest::newRow("cancel") << QMessageBox::Cancel;
    }
    void closingAsksToSaveFirst() {
        QFETCH(QMessageBox::StandardButton, answer);
        Kiv kiv;
        CKivView* view = kiv.accept("Bob");
        QVERIFY(view);
        QCOMPARE(kiv.peer(0).read(9, 5000).left(5), QByteArray("KCMOS"));
        const QByteArray sent = "hi\r\n" + QByteArray(2500, 'x') + "\rbare";
        QVERIFY(kiv.peer(0).send(ChatMessage::replace(0, 0, sent).encode()));
        QVERIFY(waitUntil([&] { return view->remoteChat()->mirror().text().text() == sent; }));
        QVERIFY(view->remoteChat()->mirror().softBreakCount() > 0);
        QVERIFY(view->kivDocument().isModified());
        // The window moves into a child frame of its own, which owns it from now on.
        auto owned = std::find_if(kiv.views.begin(), kiv.views.end(),
                                  [view](const auto& v) { return v.get() == view; });
        auto* frame = new CChildFrame(kiv.host, owned->release());
        kiv.views.erase(owned);
        frame->show();
        const SocketId connection = view->connection();
        QTemporaryDir folder;
        kiv.host.saveAsPath = folder.filePath(QStringLiteral("bob.txt"));
        QStringList asked;
        QString expected;
        bool connectedWhileAsked = false;
        CMessageBox::SetAnswerer([&](const CMessageBox::Request& request) {
            asked << request.text;
            expected = QStringLiteral("Save changes to %1?").arg(view->title());
            connectedWhileAsked = kiv.sockets->IsOpen(connection);
            return request.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
        QPointer<CKivView> watched = view;
        const bool closed = frame->close();
        CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });
        QCOMPARE(asked, QStringList{expected});
        QVERIFY(connectedWhileAsked);
        QCOMPARE(closed, answer != QMessageBox::Cancel);
        QCOMPARE(QFile::exists(kiv.host.saveAsPath), answer == QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            QFile saved(kiv.host.saveAsPath);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), sent);
        }
        if (!closed) {
            QVERIFY(kiv.sockets->IsOpen(connection));
            delete frame;
            return;
        }
        QVERIFY(waitUntil([&] { return watched.isNull(); }));
        bool ended = false;
        kiv.peer(0).read(1 << 20, 5000, &ended);
        QVERIFY(ended); // the call ended once the window had gone
    }
};

QTEST_MAIN(RemoteChatTest)
#include "tst_remotechat.moc"
