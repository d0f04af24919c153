/*
 * Tests TransferProgress, which turns a transfer engine's counters and a current time in seconds
 * into the texts, percent and window title that a transfer window shows. Each test builds a fresh
 * TransferProgress, feeds it TransferCounters through update(), and reads the figures back.
 * switchUnit() flips between bits and bytes per second. The tables trace, number by number, how
 * elapsed time, averages, remaining time and percent are derived and truncated. The best rate is
 * the one figure that survives clear() and that can lose precision when the unit is switched.
 */
#include "transfer/TransferProgress.h"

#include <QTest>

#include <optional>

// QTest::addColumn and QFETCH can only hold types known to the meta-type system, so both the rate
// unit and the counters struct are registered here.
Q_DECLARE_METATYPE(TransferProgress::RateUnit)
Q_DECLARE_METATYPE(TransferCounters)

namespace {

const qint64 kMiB = 1024 * 1024;

// Builds the counters with remaining always equal to total minus done. start is the time the data
// phase began; nullopt means it has not begun, so nothing has elapsed yet. The file-grew row needs
// a remaining that does not follow this rule and builds its struct by hand.
TransferCounters counters(qint64 total, qint64 done, std::optional<qint64> start) {
    return TransferCounters{total, done, total - done, start};
}

} // namespace

// The figures of a transfer window, computed from the engine's counters at a given time.
class TransferProgressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void figures_data();
    void figures();
    void titles_data();
    void titles();
    void clearBlanksTheTextsButKeepsTheTitle();
    void bitsAndBytes_data();
    void bitsAndBytes();
    void bestIsTheHighestAverageShown();
};

// Each row gives the counters, the time passed to update(), the rate unit, and every text the
// window would then show. The rows are traced from the counters.
void TransferProgressTest::figures_data() {
    QTest::addColumn<TransferCounters>("given");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<TransferProgress::RateUnit>("unit");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("elapsedTime");
    QTest::addColumn<QString>("remainingTime");
    QTest::addColumn<QString>("average");
    QTest::addColumn<qint64>("percent");

    const auto bits = TransferProgress::RateUnit::Bits;
    const auto bytes = TransferProgress::RateUnit::Bytes;
    // now equals start (100), so elapsed is 0. The expected rate and remaining time are 0 where a
    // division by zero would otherwise be needed. 500 of 1000 is 50 percent.
    QTest::newRow("elapsed 0: no rate, no remaining time")
        << counters(1000, 500, 100) << qint64(100) << bits << "500"
        << "500"
        << "00:00:00"
        << "00:00:00"
        << "0" << qint64(50);
    // With no start, even a time of 1,000,000 gives 00:00:00 elapsed and a rate of 0.
    QTest::newRow("before the data phase nothing has elapsed")
        << counters(1000, 0, std::nullopt) << qint64(1'000'000) << bits << "0"
        << "1000"
        << "00:00:00"
        << "00:00:00"
        << "0" << qint64(0);
    // Elapsed is 110 - 100 = 10 s. 250 bytes in 10 s is 25 bytes/s, shown as 250 * 8 / 10 = 200
    // bits/s. Remaining time is 750 / 25 = 30 s, and 250 of 1000 is 25 percent.
    QTest::newRow("bits per second, remaining time from the average")
        << counters(1000, 250, 100) << qint64(110) << bits << "250"
        << "750"
        << "00:00:10"
        << "00:00:30"
        << "200" << qint64(25);
    QTest::newRow("bytes per second") << counters(1000, 250, 100) << qint64(110) << bytes << "250"
                                      << "750"
                                      << "00:00:10"
                                      << "00:00:30"
                                      << "25" << qint64(25);
    // 10 bytes in 3 s gives 3 bytes/s. The 90 bytes left then take 90 / 3 = 30 s. Every division
    // drops the fraction.
    QTest::newRow("divisions truncate toward zero")
        << counters(100, 10, 0) << qint64(3) << bytes << "10"
        << "90"
        << "00:00:03"
        << "00:00:30"
        << "3" << qint64(10);
    // 29 * 100 / 100 is expected to give exactly 29, so percent is computed in integers here.
    QTest::newRow("percent truncates, exactly: 29 of 100 is 29")
        << counters(100, 29, 0) << qint64(1) << bytes << "29"
        << "71"
        << "00:00:01"
        << "00:00:02"
        << "29" << qint64(29);
    // 2 * 100 / 3 = 66. The single byte left at 2 bytes/s takes 1 / 2 = 0 s.
    QTest::newRow("percent truncates: 2 of 3 is 66")
        << counters(3, 2, 0) << qint64(1) << bytes << "2"
        << "1"
        << "00:00:01"
        << "00:00:00"
        << "2" << qint64(66);
    // 3661 bytes in 3661 s is 1 byte/s. 3661 s is 1 h 1 min 1 s. The 46339 s left are 12 h (43200
    // s), 52 min (3120 s) and 19 s.
    QTest::newRow("hours, minutes and seconds")
        << counters(50'000, 3'661, 0) << qint64(3'661) << bytes << "3661"
        << "46339"
        << "01:01:01"
        << "12:52:19"
        << "1" << qint64(7);
    // 90061 s is 25 h 1 min 1 s, shown as 01:01:01. The 909939 s left are 252 h 45 min 39 s, and
    // 252 modulo 24 gives 12. 90061 of 1,000,000 is 9 percent.
    QTest::newRow("over 24 hours: hours modulo 24")
        << counters(1'000'000, 90'061, 0) << qint64(90'061) << bytes << "90061"
        << "909939"
        << "01:01:01"
        << "12:45:39"
        << "1" << qint64(9);
    // With a total of 0 the percent is 0 rather than a division by zero, while elapsed time still
    // counts (5 s).
    QTest::newRow("total 0: 0 percent") << counters(0, 0, 0) << qint64(5) << bits << "0"
                                        << "0"
                                        << "00:00:05"
                                        << "00:00:00"
                                        << "0" << qint64(0);
    // 150 bytes in 10 s is 15 bytes/s. A negative remaining shows as -50 with no remaining time,
    // and 150 of 100 is 150 percent.
    QTest::newRow("file grew after it was announced: more than 100 percent, no time left")
        << TransferCounters{100, 150, -50, 0} << qint64(10) << bytes << "150"
        << "-50"
        << "00:00:10"
        << "00:00:00"
        << "15" << qint64(150);
    // 300 MiB/s is 2516582400 bits per second, beyond a signed 32-bit count.
    QTest::newRow("a rate above 256 MiB/s in bits")
        << counters(2'147'483'647, 600 * kMiB, 1000) << qint64(1002) << bits << "629145600"
        << "1518338047"
        << "00:00:02"
        << "00:00:04"
        << "2516582400" << qint64(29);
    // Same counters in bytes. 600 MiB (629145600 bytes) in 1002 - 1000 = 2 s is 314572800 bytes/s.
    // The remaining 1518338047 bytes take 4 s after truncation, and 629145600 * 100 / 2147483647
    // gives 29.
    QTest::newRow("a rate above 256 MiB/s in bytes")
        << counters(2'147'483'647, 600 * kMiB, 1000) << qint64(1002) << bytes << "629145600"
        << "1518338047"
        << "00:00:02"
        << "00:00:04"
        << "314572800" << qint64(29);
}

void TransferProgressTest::figures() {
    QFETCH(TransferCounters, given);
    QFETCH(qint64, now);
    QFETCH(TransferProgress::RateUnit, unit);
    QFETCH(QString, done);
    QFETCH(QString, remaining);
    QFETCH(QString, elapsedTime);
    QFETCH(QString, remainingTime);
    QFETCH(QString, average);
    QFETCH(qint64, percent);

    TransferProgress progress;
    // A fresh TransferProgress counts in bits. A single switchUnit() call turns it to bytes before
    // the first update.
    if (unit == TransferProgress::RateUnit::Bytes)
        progress.switchUnit(0);
    QCOMPARE(progress.rateUnit(), unit);
    progress.update(given, now);
    QCOMPARE(progress.bytesDoneText(), done);
    QCOMPARE(progress.bytesRemainingText(), remaining);
    QCOMPARE(progress.elapsedTimeText(), elapsedTime);
    QCOMPARE(progress.remainingTimeText(), remainingTime);
    QCOMPARE(progress.averageRateText(), average);
    // The first average is the best so far.
    QCOMPARE(progress.bestRateText(), average);
    // percent() is empty until the first update, so an engaged optional is expected here.
    QCOMPARE(progress.percent(), std::optional<qint64>(percent));
}

void TransferProgressTest::titles_data() {
    QTest::addColumn<QString>("openFileName");
    QTest::addColumn<TransferCounters>("given");
    QTest::addColumn<QString>("title");
    QTest::newRow("file open") << "report.txt" << counters(100, 42, 0) << "report.txt - 42%";
    // With no file name the title is the percent alone, without the separator.
    QTest::newRow("no file open yet") << "" << counters(0, 0, std::nullopt) << "0%";
    QTest::newRow("file open, nothing moved yet")
        << "report.txt" << counters(8192, 0, std::nullopt) << "report.txt - 0%";
    QTest::newRow("done") << "a b.tar.gz" << counters(8193, 8193, 0) << "a b.tar.gz - 100%";
}

void TransferProgressTest::titles() {
    QFETCH(QString, openFileName);
    QFETCH(TransferCounters, given);
    QFETCH(QString, title);
    TransferProgress progress;
    // The title stays empty until counters have been given.
    QVERIFY(progress.title(openFileName).isEmpty());
    progress.update(given, 7);
    QCOMPARE(progress.title(openFileName), title);
}

void TransferProgressTest::clearBlanksTheTextsButKeepsTheTitle() {
    TransferProgress progress;
    QVERIFY(progress.isBlank());
    QVERIFY(!progress.percent());
    progress.update(counters(200, 100, 0), 10);
    QVERIFY(!progress.isBlank());
    // clear() blanks every text but keeps the last counters and the best rate. So 100 of 200 still
    // titles as 50%, and the best stays at 100 * 8 / 10 = 80 bits/s.
    progress.clear();
    QVERIFY(progress.isBlank());
    for (const QString& text :
         {progress.bytesDoneText(), progress.bytesRemainingText(), progress.averageRateText(),
          progress.bestRateText(), progress.elapsedTimeText(), progress.remainingTimeText()})
        QVERIFY(text.isEmpty());
    QCOMPARE(progress.title(QStringLiteral("f")), QStringLiteral("f - 50%"));
    QCOMPARE(progress.bestRate(), qint64(80));
}

void TransferProgressTest::bitsAndBytes_data() {
    QTest::addColumn<qint64>("laterBytesDone");
    QTest::addColumn<QString>("bestInBytes");
    QTest::addColumn<QString>("averageInBytes");
    QTest::addColumn<QString>("bestInBitsAgain");
    QTest::addColumn<QString>("averageInBitsAgain");
    // A best of 100 bits per second is 12 bytes per second, which is 96 bits per second...
    QTest::newRow("best of 100 comes back as 96") << qint64(25) << "12"
                                                  << "2"
                                                  << "96"
                                                  << "20";
    // ...unless the current average is higher than that.
    QTest::newRow("unless the average is higher") << qint64(125) << "12"
                                                  << "12"
                                                  << "100"
                                                  << "100";
}

// Bits/Bytes twice: every figure comes back, except a best rate that lost its remainder when
// divided by 8.
void TransferProgressTest::bitsAndBytes() {
    QFETCH(qint64, laterBytesDone);
    QFETCH(QString, bestInBytes);
    QFETCH(QString, averageInBytes);
    QFETCH(QString, bestInBitsAgain);
    QFETCH(QString, averageInBitsAgain);

    TransferProgress progress;
    QCOMPARE(progress.rateUnit(), TransferProgress::RateUnit::Bits);
    // 25 bytes in 2 s is 25 * 8 / 2 = 100 bits/s. The bytes are multiplied before dividing, so the
    // result is not 12 * 8 = 96.
    progress.update(counters(1000, 25, 0), 2); // 100 bits per second
    QCOMPARE(progress.bestRateText(), QStringLiteral("100"));
    progress.update(counters(1000, laterBytesDone, 0), 10);
    const QString done = progress.bytesDoneText();
    const QString elapsed = progress.elapsedTimeText();
    const QString remainingTime = progress.remainingTimeText();

    // The best rate is converted by dividing by 8 (100 / 8 = 12). The average is recomputed from
    // the counters: 25 / 10 = 2 or 125 / 10 = 12.
    progress.switchUnit(10);
    QCOMPARE(progress.rateUnit(), TransferProgress::RateUnit::Bytes);
    QCOMPARE(progress.bestRateText(), bestInBytes);
    QCOMPARE(progress.averageRateText(), averageInBytes);

    // Back in bits, the best becomes 12 * 8 = 96. When the recomputed average (125 * 8 / 10 = 100)
    // is higher, the best is raised to it instead. Counter-based texts are unchanged by the round
    // trip.
    progress.switchUnit(10);
    QCOMPARE(progress.rateUnit(), TransferProgress::RateUnit::Bits);
    QCOMPARE(progress.bestRateText(), bestInBitsAgain);
    QCOMPARE(progress.averageRateText(), averageInBitsAgain);
    QCOMPARE(progress.bytesDoneText(), done);
    QCOMPARE(progress.elapsedTimeText(), elapsed);
    QCOMPARE(progress.remainingTimeText(), remainingTime);
}

// Updates may come at any pace: a lower average later on leaves the best where it was, a higher
// one raises it.
void TransferProgressTest::bestIsTheHighestAverageShown() {
    TransferProgress progress;
    progress.switchUnit(0); // bytes
    // 1000 bytes in 1 s sets the best to 1000. Then 1500 in 3 s averages 500, leaving the best
    // alone. Then 9000 in 4 s averages 2250, which raises it.
    progress.update(counters(10'000, 1'000, 0), 1);
    QCOMPARE(progress.bestRate(), qint64(1000));
    progress.update(counters(10'000, 1'500, 0), 3);
    QCOMPARE(progress.averageRate(), qint64(500));
    QCOMPARE(progress.bestRateText(), QStringLiteral("1000"));
    progress.update(counters(10'000, 9'000, 0), 4);
    QCOMPARE(progress.bestRateText(), QStringLiteral("2250"));
}

QTEST_APPLESS_MAIN(TransferProgressTest)
#include "tst_transferprogress.moc"
