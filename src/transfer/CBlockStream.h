#pragma once

#include <QtGlobal>

#include <memory>

// The receiving end of a transfer's data phase, without any socket: a buffer of fixed size,
// allocated once, into which the stream's bytes are received as they come (several blocks per
// read when that many have arrived), and the reading of whole items from it: data blocks, the
// end mark -1 and the abort mark -2.
//
// A count is checked as soon as its four bytes have come: one above kBlockSize, zero, or negative
// other than -1 and -2 is refused (BadCount) before any byte of the block is looked at. The
// stream keeps no more than the buffer holds, whatever a peer sends.
//
// Use: call next() until it returns NeedMore, then receive into room() and report the count
// with received(); repeat.
class CBlockStream {
public:
    static constexpr int kBlockSize = 8192;
    static constexpr int kCountSize = 4;
    static constexpr qint32 kEndMark = -1;
    static constexpr qint32 kAbortMark = -2;
    // Room for several whole blocks, so that one read can take what has arrived.
    static constexpr int kCapacity = 8 * (kCountSize + kBlockSize);

    enum class Item {
        NeedMore,  // the next item is not whole yet: receive more
        Block,     // blockData() and blockLength() hold a data block
        EndMark,   // -1: every byte has been sent
        AbortMark, // -2: the sender stopped early
        BadCount,  // a count no sender gives; badCount() holds it. Nothing more is read.
    };

    CBlockStream();

    // The next whole item at the front of the stream; it is consumed. A block's bytes stay valid
    // until the next call of room().
    Item next();
    const char* blockData() const { return block; }
    int blockLength() const { return blockBytes; }
    qint32 badCount() const { return refusedCount; }

    // Where to receive the next bytes, and how many fit; at least the rest of an incomplete item
    // (called after next() returned NeedMore). Moves an incomplete item to the front when needed.
    char* room();
    int roomSize() const { return kCapacity - writeAt; }
    // `count` bytes have been received into room().
    void received(int count);

    // Bytes received and not yet consumed.
    int pending() const { return writeAt - readAt; }

private:
    std::unique_ptr<char[]> buffer;
    int readAt = 0;
    int writeAt = 0;
    const char* block = nullptr;
    int blockBytes = 0;
    qint32 refusedCount = 0;
    bool refused = false;
};
