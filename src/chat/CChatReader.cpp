/*
 * Decodes chat messages from a connection's byte buffer in two phases: take() first reads a
 * message's whole head, then collects a KCTXT's text over as many calls as the bytes need. inText
 * carries the reader between calls, and once tooLong is set every later call answers TooLong.
 * decoded holds the message under way and is what message() returns.
 */
#include "chat/CChatReader.h"

#include "net/WireFormat.h"

#include <algorithm>

namespace {

using Type = ChatMessage::Type;

constexpr int kIntegerSize = 4;

// The tag and the integers that follow it.
int headSize(Type type) {
    switch (type) {
    case Type::Kctxt:
        return WireFormat::kTagLength + 3 * kIntegerSize; // start, end, text length
    case Type::Kcssl:
        return WireFormat::kTagLength + 2 * kIntegerSize;
    case Type::Kcmos:
    case Type::Kcmoa:
        return WireFormat::kTagLength + kIntegerSize;
    case Type::Kcemt:
    case Type::Kcpos:
    case Type::Kcsth:
    case Type::Unknown:
        break;
    }
    return WireFormat::kTagLength;
}

} // namespace

CChatReader::CChatReader(qint32 maxTextLength) : maxText(maxTextLength) {}

CChatReader::Status CChatReader::take(QByteArray& buffer) {
    if (tooLong)
        return Status::TooLong;
    return inText ? takeText(buffer) : takeHead(buffer);
}

// Nothing is consumed until the whole head is there, so a head cut short waits in the buffer.
CChatReader::Status CChatReader::takeHead(QByteArray& buffer) {
    if (buffer.size() < WireFormat::kTagLength)
        return Status::Incomplete;
    const Type type =
        ChatMessage::typeOfTag(QByteArray::fromRawData(buffer.constData(), WireFormat::kTagLength));
    const int head = headSize(type);
    if (buffer.size() < head)
        return Status::Incomplete;

    const char* field = buffer.constData() + WireFormat::kTagLength;
    auto nextInteger = [&field] {
        const qint32 value = WireFormat::decodeInteger(field);
        field += kIntegerSize;
        return value;
    };
    ChatMessage message = ChatMessage::withoutFields(type);
    qint32 length = 0;
    switch (type) {
    case Type::Kctxt:
        message.start = nextInteger();
        message.end = nextInteger();
        length = nextInteger();
        break;
    case Type::Kcssl:
        message.start = nextInteger();
        message.end = nextInteger();
        break;
    case Type::Kcmos:
    case Type::Kcmoa:
        message.offset = nextInteger();
        break;
    case Type::Unknown:
        // An unknown tag keeps its own bytes as the message text.
        message.text = buffer.left(WireFormat::kTagLength);
        break;
    case Type::Kcemt:
    case Type::Kcpos:
    case Type::Kcsth:
        break;
    }
    buffer.remove(0, head);
    decoded = message;
    // The head has already left the buffer, so decoded keeps the positions and no memory is
    // reserved for the refused text.
    if (length > maxText) {
        tooLong = true;
        return Status::TooLong;
    }
    // A zero or negative length means no text follows, and the KCTXT completes with an empty text.
    if (length < 1)
        return Status::Complete;
    textLength = length;
    inText = true;
    return takeText(buffer);
}

CChatReader::Status CChatReader::takeText(QByteArray& buffer) {
    QByteArray& text = decoded.text;
    // Takes no more than the text still lacks, so the bytes of the next message stay in the
    // buffer.
    const qsizetype count = std::min<qsizetype>(textLength - text.size(), buffer.size());
    if (count > 0) {
        const qsizetype needed = text.size() + count;
        if (text.capacity() < needed)
            text.reserve(std::min<qsizetype>(textLength, needed + kTextChunk));
        text.append(buffer.constData(), count);
        buffer.remove(0, count);
    }
    if (text.size() < textLength)
        return Status::Incomplete;
    // The next take() reads a head again.
    inText = false;
    return Status::Complete;
}
