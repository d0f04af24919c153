/*
 * Exercises CSocketManager over real loopback sockets: its fixed table of slots, incoming and
 * outgoing connections, broadcast to member connections, the send helpers and the probe that finds
 * the local address, plus the pure LocalAddress helpers. Each test builds its own manager, bound
 * through boundTo, with an EventRecorder as its event window, and then waits for or counts the
 * ORV_SM_* events the manager reports there. ConnectedPair supplies a manager already connected to
 * a plain QTcpSocket peer. Events arrive through the event loop, so checks go through waitFor,
 * QTRY_COMPARE or acceptPeer rather than expecting them at once.
 */
#include "ConnectedPair.h"
#include "net/LocalAddress.h"
#include "net/WinsockError.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

CNetworkSettings boundTo(const char* address, quint16 firstProbePort = 0) {
    CNetworkSettings settings;
    settings.bindAddress = QHostAddress(QString::fromLatin1(address));
    settings.firstProbePort = firstProbePort;
    settings.lastProbePort = firstProbePort == 0 ? 0 : 7999;
    return settings;
}

// Handles events meanwhile: Kiv's side of the call may still be looking up a host name.
QTcpSocket* acceptPeer(QTcpServer& server) {
    // Gives up after 5 seconds, waking at most every 50 ms; nextPendingConnection then returns
    // null, which the callers check.
    const QDeadlineTimer deadline(5000);
    while (!server.hasPendingConnections() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return server.nextPendingConnection();
}

} // namespace

// The socket table, creation, broadcast and the local address probe.
class SocketManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Slots are numbered from 1, so a full table of kSlots sockets has 255 as its highest slot.
    // ids[9] was the tenth socket made and sat in slot 10; after removing it and ids[99], the next
    // socket takes slot 10, the lowest free one, yet gets an id above every earlier id.
    void tableHolds255AndReusesTheLowestFreeSlot() {
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        QList<SocketId> ids;
        while (manager.socketCount() < CSocketManager::kSlots) {
            const SocketId id = manager.CreateSocket(kSocketListening, 0);
            QVERIFY(id != kNoSocket);
            ids.append(id);
        }
        QCOMPARE(manager.highestSlot(), 255);
        QCOMPARE(manager.CreateSocket(kSocketListening, 0), kNoSocket);
        QCOMPARE(window.countOf(ORV_SM_ERROR), 0); // a full table posts nothing

        manager.RemoveSocket(ids[99]);
        manager.RemoveSocket(ids[9]);
        const SocketId next = manager.CreateSocket(kSocketListening, 0);
        QCOMPARE(manager.slotOf(next), 10);
        QVERIFY(next > ids.last()); // ids are never reused
        QVERIFY(!manager.IsInTable(ids[9]));
    }

    // The listener still accepts the call, but the accepted socket finds no slot: it gets a fresh
    // id above the listener's, is never entered in the table, is reported only as a TableFull
    // error and the caller is disconnected.
    void callIntoAFullTableIsDropped() {
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        const SocketId listener = manager.CreateSocket(kSocketListening, 0);
        // Fills every slot left after the listener.
        while (manager.CreateSocket(kSocketListening, 0) != kNoSocket) {
        }
        QTcpSocket caller;
        caller.connectToHost(QHostAddress::LocalHost, manager.socket(listener)->localPort());
        QVERIFY(window.waitFor(ORV_SM_ERROR));
        QCOMPARE(window.first(ORV_SM_ERROR)->code, qintptr(WinsockError::TableFull));
        QVERIFY(window.first(ORV_SM_ERROR)->socket > listener);
        QVERIFY(!manager.IsInTable(SocketId(window.first(ORV_SM_ERROR)->socket)));
        QCOMPARE(window.countOf(ORV_SM_ACCEPTED), 0);
        QTRY_COMPARE(caller.state(), QAbstractSocket::UnconnectedState);
    }

    // a, b, c and e take slots 1 to 4. Removing c and then e lowers the highest slot from 4 to 3
    // only, and d then fills slot 3 as the lowest free one.
    void removingTheHighestSlotLowersItByOne() {
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        const SocketId a = manager.CreateSocket(kSocketListening, 0);
        const SocketId b = manager.CreateSocket(kSocketListening, 0);
        const SocketId c = manager.CreateSocket(kSocketListening, 0);
        const SocketId e = manager.CreateSocket(kSocketListening, 0);
        QCOMPARE(manager.highestSlot(), 4);
        manager.RemoveSocket(c);
        manager.RemoveSocket(e);
        QCOMPARE(manager.highestSlot(), 3); // by one only, though slot 3 is empty now
        QVERIFY(manager.IsInTable(a));
        QVERIFY(manager.IsInTable(b));
        QCOMPARE(manager.slotOf(a), 1);
        const SocketId d = manager.CreateSocket(kSocketListening, 0);
        QCOMPARE(manager.slotOf(d), 3);
    }

    // The peer has sent 16 bytes that were never read; once the socket is removed, every
    // per-socket call answers false, zero, null or empty instead of reaching them.
    void removedSocketIsAbsentEverywhere() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend(QByteArray(16, 'x'));
        pair.manager->RemoveSocket(pair.kiv);
        char buffer[4];
        QVERIFY(!pair.manager->IsInTable(pair.kiv));
        QVERIFY(!pair.manager->IsOpen(pair.kiv));
        QCOMPARE(pair.manager->socket(pair.kiv), nullptr);
        QCOMPARE(pair.manager->ReceiveBytes(pair.kiv, buffer, 4, true), 0);
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 0);
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 0, false, 64), QByteArray());
        QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHIAM", 1s));
        QVERIFY(!pair.manager->RearmDataReady(pair.kiv));
        QCOMPARE(pair.manager->SendText(pair.kiv, "hello", false), 0);
        QVERIFY(!pair.manager->FindRemoteAddress(pair.kiv));
        // The peer sees the connection end.
        QTRY_COMPARE(pair.peer.state(), QAbstractSocket::UnconnectedState);
    }

    // With kNoSocket and the broadcast flag SendText writes to every open member connection; it
    // returns the text's length even when there are none, as "nobody" gives 6.
    void broadcastReachesOnlyOpenMemberConnections() {
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        QTcpServer peers;
        QVERIFY(peers.listen(QHostAddress::LocalHost));
        QCOMPARE(manager.SendText(kNoSocket, "nobody", true), 6); // no chat connection at all

        // The last argument of CreateSocket marks the connection as a member; the return of
        // waitFor is not checked here, the null check on the accepted peers follows the three
        // calls.
        auto call = [&](bool member) {
            const SocketId id =
                manager.CreateSocket(kSocketConnection, peers.serverPort(),
                                     QStringLiteral("127.0.0.1"), nullptr, nullptr, member);
            window.waitFor(ORV_SM_CONNECTED, id);
            return std::make_pair(id, acceptPeer(peers));
        };
        auto [member, memberPeer] = call(true);
        auto [other, otherPeer] = call(false);
        auto [closed, closedPeer] = call(true);
        QVERIFY(memberPeer && otherPeer && closedPeer);
        // A closed member must be skipped by the broadcast below.
        manager.CloseSocket(closed);

        QCOMPARE(manager.SendText(kNoSocket, "KCEMT", true), 5);
        // The bytes may already be buffered by the time the check runs, so waiting is only needed
        // when none are.
        QVERIFY(memberPeer->bytesAvailable() > 0 || memberPeer->waitForReadyRead(5000));
        QCOMPARE(memberPeer->readAll(), QByteArray("KCEMT"));

        // The others got nothing: the first bytes they see are sent to them directly.
        manager.SendText(other, "direct", false);
        QVERIFY(otherPeer->waitForReadyRead(5000));
        QCOMPARE(otherPeer->readAll(), QByteArray("direct"));
        // Either the disconnect is seen within 5 seconds or the socket has already left the
        // connected state.
        QVERIFY(closedPeer->waitForDisconnected(5000) ||
                closedPeer->state() != QAbstractSocket::ConnectedState);
        QCOMPARE(closedPeer->readAll(), QByteArray());
    }

    // -2 goes out as four little-endian bytes, then "user" with CR LF; SendLine returns 4, the
    // text's length without the line end, while the peer receives 4 + 4 + 2 = 10 bytes.
    void sendIntegerAndLine() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        QVERIFY(pair.manager->SendInteger(pair.kiv, -2, false));
        QCOMPARE(pair.manager->SendLine(pair.kiv, "user", false), 4);
        QTRY_COMPARE(pair.peer.bytesAvailable(), qint64(10));
        QCOMPARE(pair.peer.readAll(), QByteArray::fromHex("feffffff") + "user\r\n");
    }

    // Covers both a numeric address and a name that must be resolved first.
    void outgoingConnection_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("dotted address") << QStringLiteral("127.0.0.1");
        QTest::newRow("host name, looked up without blocking") << QStringLiteral("localhost");
    }
    // The peer writes as soon as it is accepted, so the test shows the connected event is recorded
    // before the data-ready event.
    void outgoingConnection() {
        QFETCH(QString, host);
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const SocketId id = manager.CreateSocket(kSocketConnection, server.serverPort(), host);
        QVERIFY(id != kNoSocket);
        QTcpSocket* peer = acceptPeer(server);
        QVERIFY(peer);
        peer->write("KHIAM");
        peer->flush();
        QVERIFY(window.waitFor(ORV_SM_DATAREADY, id));
        QCOMPARE(window.entries.first().type, ORV_SM_CONNECTED); // always before the data
        QVERIFY(manager.FindRemoteAddress(id));
        QCOMPARE(manager.socket(id)->peerAddress(), QStringLiteral("127.0.0.1"));
        QVERIFY(window.waitFor(ORV_SM_GETREMOTEINFO));
        // The remote-info event is checked to carry 0 in its socket field, not the connection's
        // id.
        QCOMPARE(window.first(ORV_SM_GETREMOTEINFO)->socket, qintptr(0));
    }

    // The expected code per row: a refused connection reports ConnectionRefused, a name that
    // cannot be resolved reports InvalidArgument.
    void connectFailures_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("code");
        QTest::newRow("refused") << QStringLiteral("127.0.0.1")
                                 << int(WinsockError::ConnectionRefused);
        QTest::newRow("unknown host name")
            << QStringLiteral("no-such-host.invalid") << int(WinsockError::InvalidArgument);
    }
    // The name lookup for the second row can be slow, hence the 20 second wait; neither failure
    // produces data-ready or closed events.
    void connectFailures() {
        QFETCH(QString, host);
        QFETCH(int, code);
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        // Listening on port 0 lets the system pick a free port; closing the server right away
        // leaves a port on which a connection is refused.
        QTcpServer closedPort; // find a port nobody listens on
        QVERIFY(closedPort.listen(QHostAddress::LocalHost));
        const quint16 port = closedPort.serverPort();
        closedPort.close();
        const SocketId id = manager.CreateSocket(kSocketConnection, port, host);
        QVERIFY(id != kNoSocket);
        QVERIFY(window.waitFor(ORV_SM_NOTCONNECTED, id, 20000));
        QCOMPARE(window.first(ORV_SM_NOTCONNECTED)->code, qintptr(code));
        QVERIFY(manager.IsInTable(id)); // the owner decides when to let it go
        QCOMPARE(window.countOf(ORV_SM_DATAREADY) + window.countOf(ORV_SM_CLOSED), 0);
    }

    // The second listener on the same port fails synchronously with kNoSocket and leaves the count
    // unchanged, while the AddressInUse error comes later as an event.
    void listeningOnAPortInUseFails() {
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        const SocketId first = manager.CreateSocket(kSocketListening, 0);
        const quint16 port = manager.socket(first)->localPort();
        const int before = manager.socketCount();
        QCOMPARE(manager.CreateSocket(kSocketListening, port), kNoSocket);
        QCOMPARE(manager.socketCount(), before);
        QVERIFY(window.waitFor(ORV_SM_ERROR));
        QCOMPARE(window.first(ORV_SM_ERROR)->code, qintptr(WinsockError::AddressInUse));
    }

    // The probe listens only while a lookup runs: two lookups at once take two ports, and once
    // both have answered, neither port is held.
    void probeListensOnlyDuringALookup() {
        // Both managers probe from 7100 on the same address; the first takes 7100, the second
        // finds it in use, reports exactly one AddressInUse error and moves on to 7101.
        EventRecorder firstWindow;
        EventRecorder secondWindow;
        CSocketManager first(&firstWindow, nullptr, boundTo("127.0.0.91", 7100));
        CSocketManager second(&secondWindow, nullptr, boundTo("127.0.0.91", 7100));
        QCOMPARE(first.socketCount(), 0);
        QCOMPARE(first.probeListener(), kNoSocket);
        QVERIFY(first.FindLocalAddress());
        QVERIFY(!first.FindLocalAddress()); // one lookup at a time
        QVERIFY(second.FindLocalAddress());
        QCOMPARE(first.probePort(), quint16(7100));
        QCOMPARE(second.probePort(), quint16(7101));
        QVERIFY(secondWindow.waitFor(ORV_SM_ERROR));
        QCOMPARE(secondWindow.countOf(ORV_SM_ERROR), 1);
        QCOMPARE(secondWindow.first(ORV_SM_ERROR)->code, qintptr(WinsockError::AddressInUse));

        // Each finds its local address through its own probe; a copy bound to one address
        // reports that address.
        for (CSocketManager* manager : {&first, &second}) {
            // Relies on eventWindow returning the recorder given to the constructor.
            auto* window = static_cast<EventRecorder*>(manager->eventWindow());
            QVERIFY(window->waitFor(ORV_SM_GETLOCALINFO));
            QCOMPARE(manager->localAddress(), QStringLiteral("127.0.0.91"));
            // The probe's own connections report nothing, and no probe socket stays behind.
            QCOMPARE(window->countOf(ORV_SM_ACCEPTED) + window->countOf(ORV_SM_CONNECTED), 0);
            QTRY_COMPARE(manager->socketCount(), 0);
            QCOMPARE(manager->probeListener(), kNoSocket);
        }
        // Each server is destroyed at the end of its pass, so binding both ports shows neither
        // manager still holds its probe port.
        for (const quint16 port : {7100, 7101}) {
            QTcpServer server;
            QVERIFY2(server.listen(QHostAddress(QStringLiteral("127.0.0.91")), port),
                     qPrintable(QString::number(port)));
        }
        // A later lookup listens again.
        QVERIFY(first.FindLocalAddress());
        // The second lookup reports a second local-info event and again leaves no socket in the
        // table.
        QTRY_COMPARE(firstWindow.countOf(ORV_SM_GETLOCALINFO), 2);
        QTRY_COMPARE(first.socketCount(), 0);
    }

    // Callers that the program has not accepted yet wait in the system's queue, not at the door:
    // a burst of connects completes at once.
    void burstOfConnectsIsQueued() {
        // Twenty callers connect to one listener; each waitForConnected blocks this thread, so the
        // manager cannot accept anyone in between.
        EventRecorder window;
        CSocketManager manager(&window, nullptr, boundTo("127.0.0.1"));
        const SocketId listener = manager.CreateSocket(kSocketListening, 0);
        const quint16 port = manager.socket(listener)->localPort();
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QTcpSocket>> callers;
        for (int i = 0; i < 20; ++i) {
            callers.push_back(std::make_unique<QTcpSocket>());
            callers.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        // No event of the manager is handled until every connect has completed.
        for (const auto& caller : callers)
            QVERIFY(caller->waitForConnected(900));
        // All twenty must finish within 900 ms together, not each; the message shows the time
        // taken.
        QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));
    }

    // Rows give the address a host name resolved to, the interface of the default route and the
    // address expected back; tun9, the only interface whose first flag is false, is the down one
    // in the last row.
    void localAddressAvoidsLoopback_data() {
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("defaultInterface");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a real address is kept") << "192.0.2.10"
                                                << "eth0"
                                                << "192.0.2.10";
        QTest::newRow("loopback: the default route's interface") << "127.0.1.1"
                                                                 << "wlan0"
                                                                 << "198.51.100.7";
        QTest::newRow("loopback, no default route: first usable") << "127.0.1.1"
                                                                  << ""
                                                                  << "192.0.2.2";
        QTest::newRow("loopback, default route on a down interface") << "127.0.1.1"
                                                                     << "tun9"
                                                                     << "192.0.2.2";
    }
    // A resolved address outside loopback is kept; a loopback one is replaced by an address of the
    // default route's interface, or by the first usable interface when that route is missing or
    // its interface is down.
    void localAddressAvoidsLoopback() {
        QFETCH(QString, resolved);
        QFETCH(QString, defaultInterface);
        QFETCH(QString, expected);
        const QList<LocalAddress::Interface> interfaces{
            {QStringLiteral("lo"), true, true, {QHostAddress(QStringLiteral("127.0.0.1"))}},
            {QStringLiteral("tun9"), false, false, {QHostAddress(QStringLiteral("10.8.0.1"))}},
            {QStringLiteral("eth0"), true, false, {QHostAddress(QStringLiteral("192.0.2.2"))}},
            {QStringLiteral("wlan0"), true, false, {QHostAddress(QStringLiteral("198.51.100.7"))}},
        };
        QCOMPARE(
            LocalAddress::reachableAddress(QHostAddress(resolved), defaultInterface, interfaces)
                .toString(),
            expected);
        // When only the loopback interface exists there is nothing better, so the resolved address
        // comes back unchanged.
        const QList<LocalAddress::Interface> loopbackOnly{interfaces.first()};
        QCOMPARE(LocalAddress::reachableAddress(QHostAddress(resolved), QString(), loopbackOnly)
                     .toString(),
                 resolved);
    }

    // The table follows the layout of the Linux routing table file, tab-separated with a header
    // line.
    void defaultRouteFromTheRoutingTable() {
        const QByteArray table =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            "wlan0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "eth1\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            "tun0\t00000000\t00000000\t0000\t0\t0\t1\t00000000\t0\t0\t0\n";
        // eth1 wins over wlan0 by its lower metric, 100 against 600; tun0 has metric 1 but a
        // different flags value and is not chosen.
        QCOMPARE(LocalAddress::defaultRouteInterface(table), QStringLiteral("eth1"));
        // Cut before the wlan0 row, the table keeps only the header and eth0, whose destination is
        // not all zero, so no interface is found.
        QCOMPARE(LocalAddress::defaultRouteInterface(table.left(table.indexOf("wlan0"))),
                 QString());
    }
};

QTEST_GUILESS_MAIN(SocketManagerTest)
#include "tst_socketmanager.moc"
