// libFuzzer target for what a peer sends on a chat connection. The input's first byte seeds how
// the stream is cut into pieces, the second picks the longest text accepted, the next two give a
// point where the connection breaks; the rest is the stream.
//
// The oracle: cut into any pieces, the stream gives the same messages, ending at the same
// places, as fed a byte at a time; a stream broken off part way gives exactly the messages that
// were whole before the break; every message encodes back to the bytes it came from (a text
// length below 0 comes back as 0, and decodes to the same message); the buffer never holds more
// than a message's head, and the memory set aside for a text never runs more than a chunk ahead
// of the bytes that have come.
#include "chat/CChatReader.h"
#include "net/WireFormat.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Status = CChatReader::Status;

constexpr int kLongestHead = 17;

struct Outcome {
    Status status;
    ChatMessage message;
    qsizetype endsAt; // stream bytes consumed when it came

    bool operator==(const Outcome& o) const {
        return status == o.status && message == o.message && endsAt == o.endsAt;
    }
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Feeds `stream` in pieces whose sizes come from `pieces` (0: one byte at a time).
std::vector<Outcome> run(const QByteArray& stream, uint8_t pieces, qint32 maxText) {
    std::vector<Outcome> outcomes;
    CChatReader reader(maxText);
    QByteArray buffer;
    uint32_t state = pieces * 2654435761u + 1;
    qsizetype fed = 0;
    while (fed < stream.size()) {
        qsizetype size = 1;
        if (pieces != 0) {
            state = state * 1103515245u + 12345u;
            size = 1 + qsizetype((state >> 16) % (1 + pieces % 97) * (1 + pieces / 97));
        }
        size = std::min(size, stream.size() - fed);
        buffer += stream.mid(fed, size);
        fed += size;
        for (;;) {
            const Status status = reader.take(buffer);
            const qsizetype consumed = fed - buffer.size();
            if (status == Status::Incomplete) {
                check(buffer.size() < kLongestHead);
                check(reader.heldBytes() <= reader.message().text.size() + CChatReader::kTextChunk);
                break;
            }
            outcomes.push_back({status, reader.message(), consumed});
            if (status == Status::TooLong)
                return outcomes;
        }
    }
    return outcomes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const uint8_t pieces = data[0];
    // Small maximums make refused lengths common; 255 stands for the default.
    const qint32 maxText = data[1] == 255 ? CChatReader::kDefaultMaxTextLength : data[1] * 4;
    const QByteArray stream(reinterpret_cast<const char*>(data + 4), int(size - 4));
    const qsizetype breakAt = stream.isEmpty() ? 0 : (data[2] | data[3] << 8) % stream.size();

    const std::vector<Outcome> byteByByte = run(stream, 0, maxText);
    check(run(stream, pieces, maxText) == byteByByte);

    qsizetype begins = 0;
    for (const Outcome& outcome : byteByByte) {
        const ChatMessage& m = outcome.message;
        if (outcome.status == Status::Complete) {
            const QByteArray original = stream.mid(begins, outcome.endsAt - begins);
            const QByteArray encoded = m.encode();
            const bool negativeLength = m.type == ChatMessage::Type::Kctxt &&
                                        WireFormat::decodeInteger(original.constData() + 13) < 0;
            check(negativeLength ? encoded.left(13) == original.left(13) : encoded == original);
            QByteArray again = encoded;
            CChatReader reader(maxText);
            check(reader.take(again) == Status::Complete && reader.message() == m &&
                  again.isEmpty());
        } else {
            check(m.type == ChatMessage::Type::Kctxt && m.text.isEmpty());
        }
        begins = outcome.endsAt;
    }

    // Broken off part way: the messages that were whole by then (a refused length counts once
    // it has come), and nothing of the one under way.
    const std::vector<Outcome> beforeBreak = run(stream.left(breakAt), pieces, maxText);
    size_t whole = 0;
    while (whole < byteByByte.size() && byteByByte[whole].endsAt <= breakAt)
        ++whole;
    check(beforeBreak.size() == whole);
    for (size_t i = 0; i < whole; ++i)
        check(beforeBreak[i] == byteByByte[i]);
    return 0;
}
