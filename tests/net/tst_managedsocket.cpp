#include "ConnectedPair.h"
#include "ProcessUsage.h"
#include "net/WinsockError.h"
#include "net/WireFormat.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
using namespace std::chrono_literals;

// The per-connection behaviour of a Kiv socket, on real loopback connections.
class ManagedSocketTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void integerArrivingInPiecesIsReadWhole() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        const QByteArray bytes = WireFormat::encodeInteger(-123456);
        pair.peerSend(bytes.left(1));
        pair.peerSendLater(bytes.mid(1, 2), 20);
        pair.peerSendLater(bytes.mid(3), 40);
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), -123456);
    }

    void textFields_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty text is the length alone")
            << WireFormat::encodeText(QByteArray()) << QByteArray();
        QTest::newRow("plain") << WireFormat::encodeText("Kiv Server") << QByteArray("Kiv Server");
        QTest::newRow("taken up to its first zero byte")
            << WireFormat::encodeText(QByteArray("ab\0cd", 5)) << QByteArray("ab");
        QTest::newRow("negative length reads nothing more")
            << WireFormat::encodeInteger(-7) << QByteArray();
    }
    void textFields() {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, text);
        ConnectedPair pair;
        QVERIFY(pair.connect());
        // The field is followed directly by the next one, which must come out intact.
        pair.peerSend(wire + WireFormat::encodeInteger(77));
        bool ok = false;
        QCOMPARE(pair.manager->ReceiveTextField(pair.kiv, 64, &ok), text);
        QVERIFY(ok);
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 77);
    }

    void overlongTextAbortsTheConnection() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend(WireFormat::encodeInteger(2'000'000'000) + "abc");
        bool ok = true;
        QCOMPARE(pair.manager->ReceiveTextField(pair.kiv, 255, &ok), QByteArray());
        QVERIFY(!ok);
        QVERIFY(pair.window.waitFor(ORV_SM_CLOSED, pair.kiv));
        QCOMPARE(pair.window.first(ORV_SM_CLOSED)->code, qintptr(WinsockError::ConnectionAborted));
        // Nothing more is read from a connection that broke the protocol.
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 0);
    }

    void receiveTextWithCountZeroTakesWhatIsWaiting() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 0, true, 1024), QByteArray());
        pair.peerSend(QByteArray(1500, 'q'));
        QTRY_COMPARE(pair.socket()->bytesAvailable(), 1500);
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 0, true, 1024), QByteArray(1024, 'q'));
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 0, true, 1024), QByteArray(476, 'q'));
    }

    void waitForTag_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("later");
        QTest::newRow("stray bytes ahead") << QByteArray("stray!") << QByteArray("KHIAM");
        QTest::newRow("split across two segments") << QByteArray("xxKHI") << QByteArray("AM");
        QTest::newRow("over 1024 bytes of garbage ahead")
            << QByteArray(3000, 'g') << QByteArray("KHIAM");
        QTest::newRow("garbage then tag on the window edge")
            << QByteArray(1022, 'g') + "KH" << QByteArray("IAM");
    }
    void waitForTag() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, later);
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend(first);
        pair.peerSendLater(later + WireFormat::encodeInteger(42));
        QVERIFY(pair.manager->WaitForTag(pair.kiv, "KHIAM", 5s));
        // Everything up to and including the tag is gone; the field after it is next.
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 42);
    }

    void waitForTagTimesOut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing arrives") << QByteArray();
        QTest::newRow("zero byte hides the tag") << QByteArray("ab\0KHIAM", 8);
        QTest::newRow("only part of the tag") << QByteArray("KHIA");
    }
    void waitForTagTimesOut() {
        QFETCH(QByteArray, bytes);
        ConnectedPair pair;
        QVERIFY(pair.connect());
        if (!bytes.isEmpty())
            pair.peerSend(bytes);
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = processCpuMs();
        QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHIAM", 400ms));
        QVERIFY2(clock.elapsed() >= 390, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // The wait blocks; it does not spin on data it has already looked at.
        QVERIFY2(processCpuMs() - cpuBefore < 200,
                 qPrintable(QString::number(processCpuMs() - cpuBefore)));
    }

    void tagAlreadyWaitingIsFoundWithNoTimeLeft() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("xKHKIV" + WireFormat::encodeInteger(1));
        QTRY_COMPARE(pair.socket()->bytesAvailable(), 10);
        QVERIFY(pair.manager->WaitForTag(pair.kiv, "KHKIV", 0ms));
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 1);
        QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHKIV", -1ms));
    }

    void waitForTagEndsWhenThePeerCloses() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("partial KHI");
        QTimer::singleShot(20, &pair.peer, [&] { pair.peer.disconnectFromHost(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHIAM", 30s));
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(pair.window.waitFor(ORV_SM_CLOSED, pair.kiv));
        QCOMPARE(pair.window.countOf(ORV_SM_CLOSED), 1);
    }

    // The bytes behind a tag stay for the next read, also when they came in the same segment.
    void bytesBehindTheTagAreReadNext() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend(QByteArray(5000, 'x') + "KCFAK" + WireFormat::encodeInteger(9) + "tail");
        QTRY_COMPARE(pair.socket()->bytesAvailable(), 5013);
        QVERIFY(pair.manager->WaitForTag(pair.kiv, "KCFAK", 5s));
        QCOMPARE(pair.socket()->bytesAvailable(), 8);
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 9);
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 0, false, 64), QByteArray("tail"));
    }

    // A wait for a tag behind a full receive buffer of junk moves on as bytes come, and costs
    // little: it never looks at the same bytes twice.
    void waitForTagThroughJunkDoesNotSpin() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        const QByteArray junk(256 * 1024, 'j');
        const qint64 cpuBefore = processCpuMs();
        pair.peer.write(junk);
        QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHIAM", 1s));
        const qint64 cpu = processCpuMs() - cpuBefore;
        QVERIFY2(cpu < 400, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
        pair.peer.write("KHIAM");
        QVERIFY(pair.manager->WaitForTag(pair.kiv, "KHIAM", 5s));
    }

    // Bytes that one owner left in the inbound buffer are announced to the next owner, once.
    void bufferedBytesGoToTheNextOwner() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("KHKIV" + WireFormat::encodeInteger(1) + "chat");
        QVERIFY(pair.window.waitFor(ORV_SM_DATAREADY, pair.kiv));
        QTRY_COMPARE(pair.socket()->bytesAvailable(), 13);
        QCOMPARE(pair.socket()->readAvailable(64), 13);
        pair.socket()->inbound().remove(0, 9); // the first owner used its message
        // The same owner was told already: re-arming does not announce the rest again.
        QVERIFY(pair.manager->RearmDataReady(pair.kiv));
        QVERIFY(!pair.socket()->dataReadyPending());
        EventRecorder chatWindow;
        pair.socket()->setEventWindow(&chatWindow);
        QVERIFY(pair.manager->RearmDataReady(pair.kiv));
        QVERIFY(chatWindow.waitFor(ORV_SM_DATAREADY, pair.kiv));
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 0, false, 64), QByteArray("chat"));
        QVERIFY(pair.manager->RearmDataReady(pair.kiv));
        QCoreApplication::processEvents();
        QCOMPARE(chatWindow.countOf(ORV_SM_DATAREADY), 1);
        QCOMPARE(pair.window.countOf(ORV_SM_DATAREADY), 1);
    }

    void cancelAndCloseEndWaits_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("cancel") << false;
        QTest::newRow("close") << true;
    }
    void cancelAndCloseEndWaits() {
        QFETCH(bool, close);
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("ab");
        QTimer::singleShot(30, pair.manager.get(), [&] {
            if (close)
                pair.manager->CloseSocket(pair.kiv);
            else
                pair.socket()->Cancel();
        });
        char buffer[8];
        // A blocking read that is ended returns what it had.
        QCOMPARE(pair.manager->ReceiveBytes(pair.kiv, buffer, 8, true), 2);
        QCOMPARE(QByteArray(buffer, 2), QByteArray("ab"));
        if (!close) {
            QVERIFY(!pair.socket()->cancelRequested()); // consumed by the read it ended
            QTimer::singleShot(30, pair.manager.get(), [&] { pair.socket()->Cancel(); });
            QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHIAM", 60s));
        } else {
            QVERIFY(!pair.manager->IsOpen(pair.kiv));
            QVERIFY(pair.manager->IsInTable(pair.kiv));
        }
    }

    void removingASocketDuringItsOwnWaitIsSafe() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        QTimer::singleShot(20, pair.manager.get(), [&] { pair.manager->RemoveSocket(pair.kiv); });
        QVERIFY(!pair.manager->WaitForTag(pair.kiv, "KHIAM", 60s));
        QVERIFY(!pair.manager->IsInTable(pair.kiv));
        QCOMPARE(pair.manager->ReceiveInteger(pair.kiv), 0);
    }

    void dataReadyIsAnnouncedOnceUntilRearmed() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("ab");
        QVERIFY(pair.window.waitFor(ORV_SM_DATAREADY, pair.kiv));
        QVERIFY(pair.socket()->dataReadyPending());
        // A second burst while the notice is out posts nothing, and does not keep the event
        // loop busy either.
        pair.peerSend("cd");
        QTRY_COMPARE(pair.socket()->bytesAvailable(), 4);
        const qint64 cpuBefore = processCpuMs();
        QTest::qWait(300); // an observation window: a busy watch would burn it all
        QVERIFY2(processCpuMs() - cpuBefore < 100,
                 qPrintable(QString::number(processCpuMs() - cpuBefore)));
        QCOMPARE(pair.window.countOf(ORV_SM_DATAREADY), 1);

        // Reading part of it and re-arming announces the rest at once.
        char buffer[2];
        QCOMPARE(pair.manager->ReceiveBytes(pair.kiv, buffer, 2, true), 2);
        QVERIFY(pair.manager->RearmDataReady(pair.kiv));
        QVERIFY(pair.socket()->dataReadyPending());
        QTRY_COMPARE(pair.window.countOf(ORV_SM_DATAREADY), 2);

        // Reading the rest and re-arming leaves the socket quiet until new data comes.
        QCOMPARE(pair.manager->ReceiveBytes(pair.kiv, buffer, 2, true), 2);
        QVERIFY(pair.manager->RearmDataReady(pair.kiv));
        QVERIFY(!pair.socket()->dataReadyPending());
        pair.peerSend("e");
        QTRY_COMPARE(pair.window.countOf(ORV_SM_DATAREADY), 3);
    }

    void peerCloseIsReportedAfterTheDataBeforeIt() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("last words");
        pair.peer.disconnectFromHost();
        QVERIFY(pair.window.waitFor(ORV_SM_DATAREADY, pair.kiv));
        QCOMPARE(pair.manager->ReceiveText(pair.kiv, 10, true, 64), QByteArray("last words"));
        pair.manager->RearmDataReady(pair.kiv);
        QVERIFY(pair.window.waitFor(ORV_SM_CLOSED, pair.kiv));
        QCOMPARE(pair.window.first(ORV_SM_CLOSED)->code, qintptr(0));
        QCOMPARE(pair.window.countOf(ORV_SM_CLOSED), 1);
        QCOMPARE(pair.window.countOf(ORV_SM_DATAREADY), 1);
    }

    // A socket whose notice is out and never re-armed (a transfer's data phase) still learns
    // that the peer has gone once it has read everything.
    void closeIsSeenWithoutRearmOnceDrained() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("KCFAK");
        QVERIFY(pair.window.waitFor(ORV_SM_DATAREADY, pair.kiv));
        QVERIFY(pair.manager->WaitForTag(pair.kiv, "KCFAK", 5s));
        pair.peer.disconnectFromHost();
        QVERIFY(pair.window.waitFor(ORV_SM_CLOSED, pair.kiv));
    }

    void eventsGoToTheCurrentEventWindow() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        EventRecorder chatWindow;
        pair.socket()->setEventWindow(&chatWindow);
        pair.peerSend("x");
        QVERIFY(chatWindow.waitFor(ORV_SM_DATAREADY, pair.kiv));
        QCOMPARE(pair.window.countOf(ORV_SM_DATAREADY), 0);
    }

    // A transfer's worker blocks in a read; closing, cancelling or the peer's close end it with
    // what it had. Only the peer's close is reported as a close.
    void workerThreadReadEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed here") << QStringLiteral("close");
        QTest::newRow("cancelled") << QStringLiteral("cancel");
        QTest::newRow("closed by the peer") << QStringLiteral("peer");
    }
    void workerThreadReadEnds() {
        QFETCH(QString, how);
        ConnectedPair pair;
        QVERIFY(pair.connect());
        pair.peerSend("abc");
        int got = -1;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            char buffer[16];
            got = pair.manager->ReceiveBytes(pair.kiv, buffer, 16, true);
        }));
        worker->start();
        QTRY_COMPARE(pair.socket()->bytesAvailable(), 0); // the worker now waits for more
        if (how == QLatin1String("close"))
            pair.manager->CloseSocket(pair.kiv);
        else if (how == QLatin1String("cancel"))
            pair.socket()->Cancel();
        else
            pair.peer.disconnectFromHost();
        QVERIFY(worker->wait(5000));
        QCOMPARE(got, 3);
        QCOMPARE(pair.manager->IsOpen(pair.kiv), how != QLatin1String("close"));
        if (how == QLatin1String("peer"))
            QVERIFY(pair.window.waitFor(ORV_SM_CLOSED, pair.kiv));
    }

    void sendAllWaitsWhileThePeerIsSlow() {
        ConnectedPair pair;
        QVERIFY(pair.connect());
        const QByteArray big(8 * 1024 * 1024, 'z');
        qint64 received = 0;
        // The peer reads only while the send waits: the send must keep the loop alive.
        QObject::connect(&pair.peer, &QTcpSocket::readyRead, &pair.peer,
                         [&] { received += pair.peer.readAll().size(); });
        QCOMPARE(pair.manager->SendBytes(pair.kiv, big.constData(), big.size(), false), big.size());
        QTRY_COMPARE(received, qint64(big.size()));
    }
};

QTEST_GUILESS_MAIN(ManagedSocketTest)
#include "tst_managedsocket.moc"
