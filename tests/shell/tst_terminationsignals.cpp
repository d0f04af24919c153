#include "shell/CTerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

volatile sig_atomic_t earlierHandlerSaw = 0;

void earlierHandler(int signalNumber) {
    earlierHandlerSaw = signalNumber;
}

} // namespace

// SIGTERM, SIGINT and SIGHUP arrive in the event loop as a Qt signal instead of ending the
// process on the spot.
class TerminationSignalsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalArrivesInTheEventLoop_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalArrivesInTheEventLoop() {
        QFETCH(int, signalNumber);
        CTerminationSignals termination;
        QVERIFY(termination.isActive());
        QSignalSpy received(&termination, &CTerminationSignals::received);
        // Sent by another process in real life; the handler must not end this one.
        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        QVERIFY(received.wait(10000));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
    }

    void signalsThatCameTogetherAreEachReported() {
        CTerminationSignals termination;
        QSignalSpy received(&termination, &CTerminationSignals::received);
        // Nothing is handled in between: both wait in the pipe for the event loop.
        QCOMPARE(::kill(::getpid(), SIGHUP), 0);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(0).at(0).toInt(), SIGHUP);
        QCOMPARE(received.at(1).at(0).toInt(), SIGTERM);
    }

    void onlyOneObjectHandlesThem() {
        CTerminationSignals first;
        CTerminationSignals second;
        QVERIFY(first.isActive());
        QVERIFY(!second.isActive());
        QSignalSpy toFirst(&first, &CTerminationSignals::received);
        QSignalSpy toSecond(&second, &CTerminationSignals::received);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QVERIFY(toFirst.wait(10000));
        QCOMPARE(toSecond.size(), 0);
    }

    void previousHandlersComeBack() {
        struct sigaction earlier = {};
        earlier.sa_handler = &earlierHandler;
        sigemptyset(&earlier.sa_mask);
        struct sigaction saved[3] = {};
        const int numbers[3] = {SIGTERM, SIGINT, SIGHUP};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(::sigaction(numbers[i], &earlier, &saved[i]), 0);
        {
            CTerminationSignals termination;
            QVERIFY(termination.isActive());
        }
        for (int number : numbers) {
            earlierHandlerSaw = 0;
            QCOMPARE(::raise(number), 0); // handled before raise() returns
            QCOMPARE(int(earlierHandlerSaw), number);
        }
        for (int i = 0; i < 3; ++i)
            ::sigaction(numbers[i], &saved[i], nullptr);
        // And a new object can take the signals over again.
        CTerminationSignals again;
        QVERIFY(again.isActive());
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_terminationsignals.moc"
