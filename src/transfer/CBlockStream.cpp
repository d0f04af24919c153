/*
 * Parses length-prefixed blocks and the two marks out of one fixed buffer, with readAt following
 * writeAt. next() consumes items from the front, and room() moves the unread tail forward when
 * space runs out. A refusal is sticky: every later next() returns BadCount.
 */
#include "transfer/CBlockStream.h"

#include "net/WireFormat.h"

#include <algorithm>
#include <cstring>

CBlockStream::CBlockStream() : buffer(new char[kCapacity]) {}

CBlockStream::Item CBlockStream::next() {
    block = nullptr;
    blockBytes = 0;
    if (refused)
        return Item::BadCount;
    if (pending() < kCountSize)
        return Item::NeedMore;
    const qint32 count = WireFormat::decodeInteger(buffer.get() + readAt);
    if (count == kEndMark || count == kAbortMark) {
        readAt += kCountSize;
        return count == kEndMark ? Item::EndMark : Item::AbortMark;
    }
    // A count of 8192 is accepted and 8193 is refused; refusedCount keeps the value for
    // badCount().
    if (count < 1 || count > kBlockSize) {
        refused = true;
        refusedCount = count;
        return Item::BadCount;
    }
    if (pending() < kCountSize + count)
        return Item::NeedMore;
    block = buffer.get() + readAt + kCountSize;
    blockBytes = count;
    readAt += kCountSize + count;
    return Item::Block;
}

char* CBlockStream::room() {
    // When everything is consumed, both offsets restart at the front and nothing is moved. A move
    // invalidates blockData().
    if (readAt == writeAt) {
        readAt = writeAt = 0;
    } else if (kCapacity - writeAt < kCountSize + kBlockSize) {
        // What is left is less than one whole item: moving it to the front is cheap, and leaves
        // room for several blocks behind it.
        std::memmove(buffer.get(), buffer.get() + readAt, static_cast<size_t>(pending()));
        writeAt -= readAt;
        readAt = 0;
    }
    return buffer.get() + writeAt;
}

void CBlockStream::received(int count) {
    writeAt += std::clamp(count, 0, roomSize());
}
