// libFuzzer target for what a peer sends during call set-up, on both sides. The input's first
// byte picks the side and whether the connection is reset part way; the second seeds how the
// stream is cut into pieces; the next two give the reset point; the rest is the stream.
//
// Each side reads its messages in the order the handshake gives them: the answering side KRIAM
// (again after each refusal), the calling side KHIAM and then KHKIV until an answer of 0 or 1.
// The oracle: cut into any pieces, the stream gives the same messages at the same places as
// byte by byte; a reset gives exactly the messages that were whole before it; the buffer never
// holds more than one message's fields in waiting.
#include "net/CHandshakeReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Type = HandshakeMessage::Type;
using Status = CHandshakeReader::Status;

constexpr int kMaxName = 64; // small, so that names too long are common

struct Outcome {
    Status status;
    Type type;
    qint32 number;
    QByteArray name;
    int endsAt; // stream bytes fed when it came

    bool operator==(const Outcome& o) const {
        return status == o.status && type == o.type && number == o.number && name == o.name &&
               endsAt == o.endsAt;
    }
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Feeds `stream` in pieces whose sizes come from `pieces` (0: one byte at a time).
std::vector<Outcome> run(bool answering, const QByteArray& stream, uint8_t pieces) {
    std::vector<Outcome> outcomes;
    CHandshakeReader reader;
    reader.expect(answering ? Type::Kriam : Type::Khiam, kMaxName);
    bool done = false;
    QByteArray buffer;
    uint32_t state = pieces * 2654435761u + 1;
    int fed = 0;
    while (fed < stream.size() && !done) {
        int size = 1;
        if (pieces != 0) {
            state = state * 1103515245u + 12345u;
            size = 1 + int((state >> 16) % (1 + pieces % 97));
        }
        size = std::min<int>(size, int(stream.size()) - fed);
        buffer += stream.mid(fed, size);
        fed += size;
        for (;;) {
            const Status status = reader.take(buffer);
            if (status == Status::Incomplete) {
                // Only a message's fields wait in the buffer; junk ahead of a tag does not.
                check(buffer.size() <= 8 + kMaxName);
                break;
            }
            const HandshakeMessage& m = reader.message();
            outcomes.push_back({status, reader.expected(), m.number, m.name,
                                // a name too long is known once its length has come, which
                                // depends on the pieces: it has no place
                                status == Status::Complete ? fed - int(buffer.size()) : -1});
            check(m.name.size() <= kMaxName && !m.name.contains('\0'));
            if (status == Status::TooLong) {
                done = true; // refused, or failed: nothing more is read
                break;
            }
            if (answering) {
                reader.expect(Type::Kriam, kMaxName); // refused: a new KRIAM may follow
            } else if (m.type == Type::Khiam || (m.number != 0 && m.number != 1)) {
                reader.expect(Type::Khkiv, kMaxName);
            } else {
                done = true; // answered: the connection is closed or handed over
                break;
            }
        }
    }
    return outcomes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const bool answering = data[0] & 1;
    const bool reset = data[0] & 2;
    const uint8_t pieces = data[1];
    const QByteArray stream(reinterpret_cast<const char*>(data + 4), int(size - 4));
    const int resetAt = stream.isEmpty() ? 0 : (data[2] | data[3] << 8) % int(stream.size());

    const std::vector<Outcome> byteByByte = run(answering, stream, 0);
    check(run(answering, stream, pieces) == byteByByte);

    if (reset) {
        const std::vector<Outcome> beforeReset = run(answering, stream.left(resetAt), pieces);
        size_t whole = 0;
        while (whole < byteByByte.size() && byteByByte[whole].endsAt >= 0 &&
               byteByByte[whole].endsAt <= resetAt)
            ++whole;
        // A name too long is known as soon as its length has come; whether that was before the
        // reset depends on where the length ended, so it may or may not be among them.
        check(beforeReset.size() == whole ||
              (beforeReset.size() == whole + 1 && beforeReset.back().status == Status::TooLong &&
               byteByByte.size() > whole && byteByByte[whole].status == Status::TooLong));
        for (size_t i = 0; i < whole; ++i)
            check(beforeReset[i] == byteByByte[i]);
    }
    return 0;
}
