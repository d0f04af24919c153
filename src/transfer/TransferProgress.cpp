/*
 * Turns a transfer's counters into the figures and texts its window shows. update() stores the
 * latest counters and switchUnit() flips between bits and bytes, and both end in recompute().
 * recompute() derives the elapsed time, average rate, remaining time, best rate and percentage
 * from the stored counters and the given time, then clears the blank flag. clear() only sets that
 * flag, so the six text getters return empty strings while the numeric getters and title() keep
 * their last values.
 */
#include "transfer/TransferProgress.h"

namespace {

// Shared by the four numeric text getters: an empty string while blank, otherwise the plain
// decimal value.
QString numberText(bool blank, qint64 value) {
    return blank ? QString() : QString::number(value);
}

} // namespace

void TransferProgress::clear() {
    blank = true;
}

void TransferProgress::update(const TransferCounters& newCounters, qint64 now) {
    counters = newCounters;
    recompute(now);
}

void TransferProgress::switchUnit(qint64 now) {
    if (unit == RateUnit::Bits) {
        unit = RateUnit::Bytes;
        // Integer division truncates, so a best of 1001 bits becomes 125 bytes, and switching back
        // gives 1000 bits.
        best /= 8;
    } else {
        unit = RateUnit::Bits;
        best *= 8;
    }
    recompute(now);
}

void TransferProgress::recompute(qint64 now) {
    // The enum's value is the multiplier from bytes: 8 for Bits, 1 for Bytes.
    const qint64 factor = static_cast<qint64>(unit);
    // Before the data phase no time has passed and nothing has been moved at any rate.
    elapsed = counters.startTime ? now - *counters.startTime : 0;
    // Example: 1000 bytes done over 4 seconds in Bits gives 8 * 1000 / 4 = 2000. With zero elapsed
    // time the rate stays 0 instead of dividing by zero.
    average = elapsed > 0 ? factor * counters.bytesDone / elapsed : 0;
    // Remaining bytes in the unit, divided by the rate, give seconds: 500 bytes at 2000 bits per
    // second is 8 * 500 / 2000 = 2.
    remaining = average > 0 ? factor * counters.bytesRemaining / average : 0;
    // The best only ever rises here, so after a unit switch it keeps the converted value until an
    // average reaches it.
    if (average >= best)
        best = average;
    // Whole percent, exact: a floating point quotient would show 29 of 100 bytes as 28%.
    percentDone = counters.totalBytes > 0 ? counters.bytesDone * 100 / counters.totalBytes : 0;
    blank = false;
}

QString TransferProgress::title(const QString& openFileName) const {
    if (!percentDone)
        return QString();
    const QString percentText = QString::number(*percentDone) + QLatin1Char('%');
    if (openFileName.isEmpty())
        return percentText;
    return openFileName + QStringLiteral(" - ") + percentText;
}

QString TransferProgress::bytesDoneText() const {
    return numberText(blank, counters.bytesDone);
}

QString TransferProgress::bytesRemainingText() const {
    return numberText(blank, counters.bytesRemaining);
}

QString TransferProgress::averageRateText() const {
    return numberText(blank, average);
}

QString TransferProgress::bestRateText() const {
    return numberText(blank, best);
}

QString TransferProgress::elapsedTimeText() const {
    return blank ? QString() : timeText(elapsed);
}

QString TransferProgress::remainingTimeText() const {
    return blank ? QString() : timeText(remaining);
}

QString TransferProgress::timeText(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    // Hours wrap at 24: 90061 seconds is 25 h 1 min 1 s and shows as 01:01:01.
    return twoDigits(seconds / 3600 % 24) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
           QLatin1Char(':') + twoDigits(seconds % 60);
}
