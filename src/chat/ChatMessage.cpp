/*
 * Makes chat messages as values and writes them in their wire form. One table, kTags, pairs each
 * known type with its tag, and both tag() and typeOfTag() search it, so the two directions always
 * agree. encode() writes the tag first and then only the fields that the message's type carries,
 * into one buffer reserved at its final size.
 */
#include "chat/ChatMessage.h"

#include "net/WireFormat.h"

namespace {

struct TagName {
    ChatMessage::Type type;
    const char* tag;
};

// Unknown has no entry, so tag(Unknown) falls through to the empty result.
constexpr TagName kTags[] = {
    {ChatMessage::Type::Kctxt, "KCTXT"}, {ChatMessage::Type::Kcssl, "KCSSL"},
    {ChatMessage::Type::Kcemt, "KCEMT"}, {ChatMessage::Type::Kcpos, "KCPOS"},
    {ChatMessage::Type::Kcmos, "KCMOS"}, {ChatMessage::Type::Kcmoa, "KCMOA"},
    {ChatMessage::Type::Kcsth, "KCSTH"},
};

} // namespace

ChatMessage ChatMessage::replace(qint32 start, qint32 end, const QByteArray& text) {
    return {Type::Kctxt, start, end, 0, text};
}

ChatMessage ChatMessage::select(qint32 start, qint32 end) {
    return {Type::Kcssl, start, end, 0, {}};
}

ChatMessage ChatMessage::withOffset(Type type, qint32 offset) {
    return {type, 0, 0, offset, {}};
}

ChatMessage ChatMessage::withoutFields(Type type) {
    return {type, 0, 0, 0, {}};
}

QByteArray ChatMessage::tag(Type type) {
    for (const TagName& entry : kTags) {
        if (entry.type == type)
            return QByteArray(entry.tag, WireFormat::kTagLength);
    }
    return {};
}

ChatMessage::Type ChatMessage::typeOfTag(const QByteArray& tag) {
    for (const TagName& entry : kTags) {
        // fromRawData wraps the table's bytes without copying them, and the comparison checks
        // length as well as content, so a tag of any other length reads as Unknown.
        if (tag == QByteArray::fromRawData(entry.tag, WireFormat::kTagLength))
            return entry.type;
    }
    return Type::Unknown;
}

QByteArray ChatMessage::encode() const {
    // One buffer of the final size: a text of a megabyte is copied once.
    constexpr int kIntegerSize = 4;
    QByteArray bytes;
    // With five-byte tags, KCTXT 3, 5, "x" needs 5 + 12 + 1 = 18 bytes.
    bytes.reserve(WireFormat::kTagLength + 3 * kIntegerSize + text.size());
    // An Unknown message writes back the bytes it held in place of a tag.
    bytes += type == Type::Unknown ? text : tag(type);
    switch (type) {
    case Type::Kctxt:
        bytes += WireFormat::encodeInteger(start);
        bytes += WireFormat::encodeInteger(end);
        bytes += WireFormat::encodeInteger(static_cast<qint32>(text.size()));
        bytes += text;
        break;
    case Type::Kcssl:
        bytes += WireFormat::encodeInteger(start);
        bytes += WireFormat::encodeInteger(end);
        break;
    case Type::Kcmos:
    case Type::Kcmoa:
        bytes += WireFormat::encodeInteger(offset);
        break;
    case Type::Kcemt:
    case Type::Kcpos:
    case Type::Kcsth:
    case Type::Unknown:
        break;
    }
    return bytes;
}

bool ChatMessage::operator==(const ChatMessage& other) const {
    return type == other.type && start == other.start && end == other.end &&
           offset == other.offset && text == other.text;
}
