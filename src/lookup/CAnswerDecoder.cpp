#include "lookup/CAnswerDecoder.h"

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence that `lead` starts, 0 when it starts none.
int sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether the second byte is allowed after `lead`: this excludes overlong forms, UTF-16
// surrogates and code points above U+10FFFF.
bool secondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return isContinuation(second);
    }
}

// How many bytes from `at` are a well-formed sequence so far (up to its length).
int validPrefix(const QByteArray& bytes, qsizetype at, int length) {
    const auto lead = static_cast<unsigned char>(bytes.at(at));
    int valid = 1;
    for (; valid < length && at + valid < bytes.size(); ++valid) {
        const auto byte = static_cast<unsigned char>(bytes.at(at + valid));
        if (valid == 1 ? !secondByteFits(lead, byte) : !isContinuation(byte))
            break;
    }
    return valid;
}

} // namespace

QString CAnswerDecoder::decode(const QByteArray& bytes) {
    const QByteArray data = heldBack + bytes;
    heldBack.clear();
    QString text;
    text.reserve(data.size());
    qsizetype i = 0;
    while (i < data.size()) {
        const auto lead = static_cast<unsigned char>(data.at(i));
        if (lead < 0x80) {
            text.append(QChar(char16_t(lead)));
            ++i;
            continue;
        }
        const int length = sequenceLength(lead);
        const int valid = length ? validPrefix(data, i, length) : 0;
        if (length && valid == length) {
            text.append(QString::fromUtf8(data.constData() + i, length));
            i += length;
        } else if (length && i + valid == data.size()) {
            // The rest of this character comes with the next read.
            heldBack = data.mid(i);
            break;
        } else {
            text.append(QChar(char16_t(lead)));
            ++i;
        }
    }
    return text;
}

QString CAnswerDecoder::finish() {
    const QString rest = QString::fromLatin1(heldBack);
    heldBack.clear();
    return rest;
}
