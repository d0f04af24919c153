/*
 * Builds a handshake message's wire bytes: the tag, then the integer for KRIAM and KHKIV, then the
 * length-prefixed name for KHIAM and KRIAM.
 */
#include "net/HandshakeMessage.h"

#include "net/WireFormat.h"

QByteArray HandshakeMessage::tag(Type type) {
    switch (type) {
    case Type::Khiam:
        return QByteArrayLiteral("KHIAM");
    case Type::Kriam:
        return QByteArrayLiteral("KRIAM");
    case Type::Khkiv:
        break;
    }
    // Khkiv, and any value outside the enum, gets the KHKIV tag.
    return QByteArrayLiteral("KHKIV");
}

QByteArray HandshakeMessage::encode() const {
    QByteArray bytes = tag(type);
    if (type != Type::Khiam)
        bytes += WireFormat::encodeInteger(number);
    if (type != Type::Khkiv)
        bytes += WireFormat::encodeText(name);
    return bytes;
}
