/*
 * Maps each message type to its tag and builds its wire bytes; only KCFNM adds fields, the name
 * and then the size.
 */
#include "transfer/TransferMessage.h"

#include "net/WireFormat.h"

QByteArray TransferMessage::tag(Type type) {
    return type == Type::Kcfak ? QByteArrayLiteral("KCFAK") : QByteArrayLiteral("KCFNM");
}

QByteArray TransferMessage::encode() const {
    QByteArray bytes = tag(type);
    if (type == Type::Kcfnm)
        bytes += WireFormat::encodeText(name) + WireFormat::encodeInteger(size);
    return bytes;
}
