#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a transfer has moved so far, as its engine counts it. Counts are 64-bit so that neither
// the counts nor the rates computed from them can overflow; times are whole seconds of the wall
// clock.
struct TransferCounters {
    qint64 totalBytes = 0;
    qint64 bytesDone = 0;
    qint64 bytesRemaining = 0;
    // When the data phase began; none before it.
    std::optional<qint64> startTime;
};

// The figures a transfer window shows, computed from the counters: bytes done and remaining,
// elapsed and remaining time, the average and best rate, and the percentage for the progress bar
// and the title. It is fed the current counters whenever the window updates (never "n more
// bytes"), so updates may be coalesced; the best rate is the highest average shown.
//
// Rates are in bits or bytes per second. Divisions truncate toward zero; times show as
// "HH:MM:SS" with the hours counted modulo 24.
class TransferProgress {
public:
    enum class RateUnit { Bits = 8, Bytes = 1 };

    // Blanks the six texts (the start of each side). The percentage, and so the title and the
    // progress bar, stay as they were.
    void clear();

    // Recomputes every figure from `counters` at the time `now`.
    void update(const TransferCounters& counters, qint64 now);

    // The Bits/Bytes button: the other unit, the best rate converted to it (divided by 8
    // truncating, or multiplied by 8), and every figure recomputed from the counters last given.
    void switchUnit(qint64 now);

    RateUnit rateUnit() const { return unit; }
    qint64 averageRate() const { return average; }
    qint64 bestRate() const { return best; }
    qint64 elapsedSeconds() const { return elapsed; }
    qint64 remainingSeconds() const { return remaining; }
    // bytesDone of totalBytes in whole percent, truncated (0 when the total is 0); none until
    // the first update, so that the title and the bar keep their first look until then.
    std::optional<qint64> percent() const { return percentDone; }
    // The window title for the percentage: "report.txt - 42%" with the open file's name, or
    // "42%" while no file is open (`openFileName` empty). Empty before the first update.
    QString title(const QString& openFileName) const;

    // The six texts; all empty after clear() and before the first update.
    bool isBlank() const { return blank; }
    QString bytesDoneText() const;
    QString bytesRemainingText() const;
    QString averageRateText() const;
    QString bestRateText() const;
    QString elapsedTimeText() const;
    QString remainingTimeText() const;

    // "HH:MM:SS" with the hours modulo 24; a negative count shows as 00:00:00.
    static QString timeText(qint64 seconds);

private:
    void recompute(qint64 now);

    TransferCounters counters;
    RateUnit unit = RateUnit::Bits;
    qint64 average = 0;
    qint64 best = 0;
    qint64 elapsed = 0;
    qint64 remaining = 0;
    std::optional<qint64> percentDone;
    bool blank = true;
};
