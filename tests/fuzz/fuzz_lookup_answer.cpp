// libFuzzer target for what a whois or finger server sends. The input's first byte seeds how the
// answer is cut into reads, the next two give the bound; the rest is the answer.
//
// The oracle: cut into any reads, the answer shows the same text, names the same referral and is
// cut at the same place as read a byte at a time and as read whole; the editor's text never
// holds a CR; no more than the bound is taken; well-formed UTF-8 within the bound shows exactly
// its characters.
#include "lookup/CLookupAnswer.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Outcome {
    QString shown;
    std::optional<WhoisServer> referral;
    bool cut = false;
    qint64 taken = 0;

    bool operator==(const Outcome& o) const {
        const bool sameReferral = referral.has_value() == o.referral.has_value() &&
                                  (!referral || (referral->host == o.referral->host &&
                                                 referral->port == o.referral->port));
        return shown == o.shown && sameReferral && cut == o.cut && taken == o.taken;
    }
};

// Reads `answer` in pieces whose sizes come from `pieces` (0: one byte at a time, 255: whole).
Outcome run(const QByteArray& answer, uint8_t pieces, qint64 bound) {
    CLookupAnswer reader(bound);
    Outcome outcome;
    uint32_t state = pieces * 2654435761u + 1;
    qsizetype fed = 0;
    while (fed < answer.size() && !reader.cut()) {
        qsizetype size = 1;
        if (pieces == 255) {
            size = answer.size();
        } else if (pieces != 0) {
            state = state * 1103515245u + 12345u;
            size = 1 + qsizetype((state >> 16) % (1 + pieces));
        }
        size = std::min(size, answer.size() - fed);
        outcome.shown += reader.take(answer.mid(fed, size));
        fed += size;
    }
    if (!reader.cut())
        outcome.shown += reader.finish();
    outcome.referral = reader.referral();
    outcome.cut = reader.cut();
    outcome.taken = reader.bytesTaken();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint8_t pieces = data[0];
    const qint64 bound = 1 + (qint64(data[1]) << 8 | data[2]);
    const QByteArray answer(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    const Outcome outcome = run(answer, pieces, bound);
    check(outcome == run(answer, 0, bound));
    check(outcome == run(answer, 255, bound));
    check(!outcome.shown.contains(u'\r'));
    check(outcome.taken == std::min<qint64>(bound, answer.size()));
    check(outcome.cut == (answer.size() > bound));
    const QByteArray kept = answer.left(bound);
    const QString utf8 = QString::fromUtf8(kept);
    if (utf8.toUtf8() == kept && !kept.contains('\r'))
        check(outcome.shown == utf8);
    return 0;
}
