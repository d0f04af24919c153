#include "AnswerBoxes.h"
#include "KivCopy.h"
#include "ProcessUsage.h"
#include "ResettingPeer.h"
#include "frame/CMainFrame.h"
#include "net/CManagedSocket.h"
#include "net/WireFormat.h"
#include "widgets/CMessageBox.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

namespace {

const char* const kKivAddress = "127.0.0.131";
const char* const kPeerAddress = "127.0.0.132";

} // namespace

// The call set-up inside the real program, as far as what the user sees of hostile peers.
class CallSetupFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        AnswerBoxesWithOk(boxes);
    }

    // A peer that connects and resets at once, thousands of times: no box, no status text,
    // memory flat, and the next caller is answered as usual.
    void connectAndResetShowsNothing() {
        KivCopy kiv(kKivAddress);
        CKivApp& app = *kiv.app;
        QVERIFY(app.InitInstance({}));
        app.mainFrame()->setIncomingCallQuestion([](const QByteArray&) { return true; });
        CSocketManager* sockets = app.socketManager();
        QTRY_COMPARE(sockets->socketCount(), 1); // the listening socket, once the probe is done
        const QString statusBefore = app.mainFrame()->messageText();

        const auto loop = [&](int count) {
            if (!connectAndResetMany(kKivAddress, kPeerAddress, count))
                return false;
            const QDeadlineTimer deadline(20000);
            while (sockets->socketCount() != 1 && !deadline.hasExpired())
                QTest::qWait(20);
            return sockets->socketCount() == 1 &&
                   app.mainFrame()->callSetup()->connectionsInSetUp() == 0;
        };
        QElapsedTimer clock;
        clock.start();
        QVERIFY(loop(1000));
        const qint64 residentBefore = residentKiB();
        QVERIFY(loop(6000));
        const qint64 grown = residentKiB() - residentBefore;
        qInfo("7000 connect-and-reset loops in %lld ms; resident memory %lld KiB more after the "
              "last 6000",
              clock.elapsed(), grown);
        QVERIFY2(grown < 4096 || !residentMemoryTellsLeaks(),
                 qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
        // No socket object is left behind, not even one waiting to be deleted.
        QTRY_COMPARE(sockets->findChildren<CManagedSocket*>().size(), 1);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0)));
        QCOMPARE(app.mainFrame()->messageText(), statusBefore);

        // A real caller is greeted and answered.
        QTcpSocket caller;
        caller.bind(QHostAddress(QString::fromLatin1(kPeerAddress)));
        caller.connectToHost(QString::fromLatin1(kKivAddress), CSocketManager::kKivPort);
        QTRY_VERIFY(caller.bytesAvailable() >= 9);
        QVERIFY(caller.readAll().startsWith("KHIAM"));
        caller.write("KRIAM" + WireFormat::encodeInteger(1) + WireFormat::encodeText("Cy"));
        // The answer, then the Remote Chat Window's KCMOS with its empty Local Broadcast Window.
        QTRY_COMPARE(caller.bytesAvailable(), qint64(18));
        QCOMPARE(caller.readAll(), QByteArray("KHKIV") + WireFormat::encodeInteger(1) + "KCMOS" +
                                       WireFormat::encodeInteger(0));
        QVERIFY(boxes.isEmpty());
    }

private:
    QStringList boxes;
};

QTEST_MAIN(CallSetupFrameTest)
#include "tst_callsetupframe.moc"
