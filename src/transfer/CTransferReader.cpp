#include "transfer/CTransferReader.h"

#include "net/WireFormat.h"

namespace {
constexpr int kIntegerSize = 4;
} // namespace

void CTransferReader::expect(TransferMessage::Type type, int maxNameLength) {
    decoded = TransferMessage{type, {}, 0};
    maxName = maxNameLength;
    start.await(TransferMessage::tag(type));
    tooLong = false;
}

CTransferReader::Status CTransferReader::take(QByteArray& buffer) {
    if (tooLong)
        return Status::TooLong;
    if (!start.take(buffer))
        return Status::Incomplete;
    return takeFields(buffer);
}

// Nothing is consumed until the whole message is there, so a message cut short leaves its fields
// waiting in the buffer. The name keeps every byte, zero bytes included: whoever stores it
// decides what to refuse.
CTransferReader::Status CTransferReader::takeFields(QByteArray& buffer) {
    if (decoded.type == TransferMessage::Type::Kcfnm) {
        if (buffer.size() < kIntegerSize)
            return Status::Incomplete;
        const qint32 length = WireFormat::decodeInteger(buffer.constData());
        if (length > maxName) {
            buffer.remove(0, kIntegerSize);
            tooLong = true;
            start.stop();
            return Status::TooLong;
        }
        const int nameBytes = std::max(length, 0);
        if (buffer.size() < kIntegerSize + nameBytes + kIntegerSize)
            return Status::Incomplete;
        decoded.name = buffer.mid(kIntegerSize, nameBytes);
        decoded.size = WireFormat::decodeInteger(buffer.constData() + kIntegerSize + nameBytes);
        buffer.remove(0, kIntegerSize + nameBytes + kIntegerSize);
    }
    start.stop();
    return Status::Complete;
}
