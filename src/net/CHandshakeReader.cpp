/*
 * Decodes one handshake message per expect call. take lets the CAwaitedTag member consume bytes
 * until the tag has gone by, then takeFields decodes what follows. A TooLong result latches, so
 * every later take returns it until expect is called again.
 */
#include "net/CHandshakeReader.h"

#include "net/WireFormat.h"

namespace {
constexpr int kIntegerSize = 4;
} // namespace

void CHandshakeReader::expect(HandshakeMessage::Type type, int maxNameLength) {
    // Number and name are cleared so nothing from an earlier message survives into this one.
    decoded = HandshakeMessage{type, 0, {}};
    maxName = maxNameLength;
    start.await(HandshakeMessage::tag(type));
    tooLong = false;
}

CHandshakeReader::Status CHandshakeReader::take(QByteArray& buffer) {
    if (tooLong)
        return Status::TooLong;
    if (!start.take(buffer))
        return Status::Incomplete;
    return takeFields(buffer);
}

// The fields after the tag: nothing is consumed until the whole message is there, so a message
// cut short leaves its fields waiting in the buffer.
CHandshakeReader::Status CHandshakeReader::takeFields(QByteArray& buffer) {
    const HandshakeMessage::Type type = decoded.type;
    int at = 0;
    qint32 number = 0;
    // Khiam messages have no integer and Khkiv messages no name. For any other type with a 5-byte
    // name and a limit of at least 5, completion needs 4 + 4 + 5 = 13 bytes after the tag.
    if (type != HandshakeMessage::Type::Khiam) {
        if (buffer.size() < at + kIntegerSize)
            return Status::Incomplete;
        number = WireFormat::decodeInteger(buffer.constData() + at);
        at += kIntegerSize;
    }
    QByteArray name;
    if (type != HandshakeMessage::Type::Khkiv) {
        if (buffer.size() < at + kIntegerSize)
            return Status::Incomplete;
        const qint32 length = WireFormat::decodeInteger(buffer.constData() + at);
        at += kIntegerSize;
        // Only the two integers are consumed here; the over-long name's bytes stay in the buffer.
        if (length > maxName) {
            buffer.remove(0, at);
            tooLong = true;
            start.stop();
            return Status::TooLong;
        }
        if (length > 0) {
            if (buffer.size() < at + length)
                return Status::Incomplete;
            name = WireFormat::textUpToZero(buffer.mid(at, length));
            at += length;
        }
    }
    buffer.remove(0, at);
    decoded.number = number;
    decoded.name = name;
    start.stop();
    return Status::Complete;
}
