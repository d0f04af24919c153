/*
 * Implements the little-endian integer and length-prefixed text encodings, and one step of the tag
 * search.
 */
#include "net/WireFormat.h"

namespace WireFormat {

QByteArray encodeInteger(qint32 value) {
    const quint32 bits = static_cast<quint32>(value);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

qint32 decodeInteger(const char* fourBytes) {
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<quint32>(static_cast<unsigned char>(fourBytes[i])) << (8 * i);
    return static_cast<qint32>(bits);
}

QByteArray encodeText(const QByteArray& text) {
    return encodeInteger(static_cast<qint32>(text.size())) + text;
}

QByteArray textUpToZero(const QByteArray& bytes) {
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

TagScan scanForTag(const QByteArray& peeked, const QByteArray& tag, int windowSize) {
    TagScan scan;
    if (tag.isEmpty()) {
        scan.found = true;
        return scan;
    }
    // Too few bytes to hold the tag: nothing is discarded until more arrive.
    if (peeked.size() < tag.size())
        return scan;
    const int zero = peeked.indexOf('\0');
    const QByteArray searchable = zero < 0 ? peeked : peeked.left(zero);
    const int at = searchable.indexOf(tag);
    if (at >= 0) {
        scan.found = true;
        scan.bytesToDiscard = at + tag.size();
    } else if (zero >= 0) {
        scan.stuck = true; // the searchable part can no longer grow
    } else if (peeked.size() >= windowSize) {
        // With a window of 8 and a tag of 5, 3 bytes go and the last 5 stay in case they start the
        // tag.
        scan.bytesToDiscard = windowSize - tag.size();
    }
    return scan;
}

} // namespace WireFormat
