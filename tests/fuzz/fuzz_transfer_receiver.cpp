// libFuzzer target for what a sender sends a receiver after KCFNM: data blocks, the end mark and
// the abort mark, read through the block stream that a receiving transfer's worker uses. The
// input's first byte seeds how the stream is cut into the pieces that reads return, the second
// how many times the rest is repeated to make the stream (so that streams reach past the buffer's
// end and blocks of any size can be whole); the rest is the stream's pattern.
//
// The oracle: whatever the pieces, the items and the blocks' bytes are those of a plain reading
// of the stream that takes one count at a time; every block holds 1 to 8192 bytes; reading stops
// at the first end mark, abort mark or refused count; the stream never holds more than its
// buffer, and never asks for more room than it has.
#include "net/WireFormat.h"
#include "transfer/CBlockStream.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Item = CBlockStream::Item;

void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Reading {
    std::string items; // B, E, A, X
    QByteArray data;
};

// The plain reading: one count, then its block, as the stream defines them.
Reading reference(const QByteArray& stream) {
    Reading reading;
    qsizetype at = 0;
    while (stream.size() - at >= 4) {
        const qint32 count = WireFormat::decodeInteger(stream.constData() + at);
        if (count == -1 || count == -2) {
            reading.items += count == -1 ? 'E' : 'A';
            return reading;
        }
        if (count < 1 || count > CBlockStream::kBlockSize) {
            reading.items += 'X';
            return reading;
        }
        if (stream.size() - at - 4 < count)
            return reading;
        reading.items += 'B';
        reading.data.append(stream.constData() + at + 4, count);
        at += 4 + count;
    }
    return reading;
}

Reading throughBlockStream(const QByteArray& stream, uint32_t seed) {
    CBlockStream blocks;
    Reading reading;
    qsizetype at = 0;
    for (;;) {
        const Item item = blocks.next();
        check(blocks.pending() >= 0 && blocks.pending() <= CBlockStream::kCapacity);
        if (item == Item::NeedMore) {
            if (at == stream.size())
                return reading;
            char* room = blocks.room();
            // The rest of an incomplete item always fits.
            check(blocks.roomSize() >=
                  CBlockStream::kCountSize + CBlockStream::kBlockSize - blocks.pending());
            seed = seed * 1103515245u + 12345u;
            const qsizetype piece = 1 + qsizetype((seed >> 8) % 20000);
            const int count =
                int(std::min({piece, qsizetype(blocks.roomSize()), stream.size() - at}));
            std::memcpy(room, stream.constData() + at, size_t(count));
            blocks.received(count);
            at += count;
            continue;
        }
        if (item == Item::Block) {
            check(blocks.blockLength() >= 1 && blocks.blockLength() <= CBlockStream::kBlockSize);
            reading.items += 'B';
            reading.data.append(blocks.blockData(), blocks.blockLength());
            continue;
        }
        reading.items += item == Item::EndMark ? 'E' : item == Item::AbortMark ? 'A' : 'X';
        // Nothing is read after a refused count.
        if (item == Item::BadCount)
            check(blocks.next() == Item::BadCount);
        return reading;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const QByteArray pattern(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QByteArray stream = pattern.repeated(1 + data[1] % 64);
    const Reading expected = reference(stream);
    const Reading pieces = throughBlockStream(stream, data[0]);
    const Reading bytes = throughBlockStream(stream, 0xFFFFFFFFu); // seeds vary the cutting
    check(pieces.items == expected.items && pieces.data == expected.data);
    check(bytes.items == expected.items && bytes.data == expected.data);
    return 0;
}
