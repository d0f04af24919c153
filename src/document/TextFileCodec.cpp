#include "document/TextFileCodec.h"

namespace TextFileCodec {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

// A CR LF pair counts once, as CrLf, and its LF is skipped so it is not also counted as a lone LF.
// For "a\r\nb\nc\r\n" the counts are LF 1, CR LF 2, CR 0, which gives CrLf.
LineEnd dominantLineEnd(const QByteArray& bytes) {
    qsizetype lf = 0;
    qsizetype crLf = 0;
    qsizetype cr = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lf;
        } else if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crLf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    if (lf >= crLf && lf >= cr)
        return LineEnd::Lf;
    return crLf >= cr ? LineEnd::CrLf : LineEnd::Cr;
}

// The file's line ends become '\n'; NUL and every other CR or LF become their pictures.
// `usedStandIns` tells whether any did.
QString showBreaks(QStringView raw, LineEnd lineEnd, bool* usedStandIns = nullptr) {
    QString text;
    text.reserve(raw.size());
    bool used = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // In Lf mode every CR is stray, so "a\r\nb" shows as a, a CR picture, a line break, then
        // b. In CrLf mode only a CR without a following LF is stray.
        if (c == u'\r') {
            if (lineEnd == LineEnd::CrLf && i + 1 < raw.size() && raw[i + 1] == u'\n') {
                text += u'\n';
                ++i;
            } else if (lineEnd == LineEnd::Cr) {
                text += u'\n';
            } else {
                text += QChar(kCrPicture);
                used = true;
            }
        } else if (c == u'\n') {
            // In CrLf mode an LF that followed a CR was already consumed along with it, so any LF
            // that reaches this branch is stray.
            used = used || lineEnd != LineEnd::Lf;
            text += lineEnd == LineEnd::Lf ? QChar(u'\n') : QChar(kLfPicture);
        } else if (c.isNull()) {
            text += QChar(kNulPicture);
            used = true;
        } else {
            text += c;
        }
    }
    if (usedStandIns)
        *usedStandIns = used;
    return text;
}

bool isPicture(QChar c) {
    return c == kNulPicture || c == kLfPicture || c == kCrPicture;
}

// Characters that an editor takes for a paragraph break: a file holding them is read as Latin-1,
// which keeps them as bytes of their own.
bool breaksParagraphs(QChar c) {
    return c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1';
}

std::optional<DecodedText> decodeUtf8(const QByteArray& bytes, LineEnd lineEnd) {
    const bool mark = bytes.startsWith(kUtf8Mark);
    const QByteArray body = mark ? bytes.mid(kUtf8Mark.size()) : bytes;
    const QString raw = QString::fromUtf8(body);
    // QString::fromUtf8 puts U+FFFD in place of each bad sequence, so bytes that are not valid
    // UTF-8 do not come back unchanged.
    if (raw.toUtf8() != body)
        return std::nullopt; // not valid UTF-8: decoding replaced or dropped something
    bool hasPictures = false;
    for (const QChar c : raw) {
        if (breaksParagraphs(c))
            return std::nullopt;
        hasPictures = hasPictures || isPicture(c);
    }
    bool usedStandIns = false;
    DecodedText decoded{showBreaks(raw, lineEnd, &usedStandIns), {}};
    if (hasPictures && usedStandIns)
        return std::nullopt; // pictures of its own and stray bytes could not be told apart
    decoded.format = {TextEncoding::Utf8, mark, lineEnd, !hasPictures};
    return decoded;
}

QByteArray lineEndBytes(LineEnd lineEnd) {
    switch (lineEnd) {
    case LineEnd::Lf:
        return QByteArrayLiteral("\n");
    case LineEnd::CrLf:
        return QByteArrayLiteral("\r\n");
    case LineEnd::Cr:
        return QByteArrayLiteral("\r");
    }
    return {};
}

// Appends characters that are written as they are; false when Latin-1 cannot hold one.
bool appendRun(QByteArray& out, QStringView run, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        out += run.toUtf8();
        return true;
    }
    for (const QChar c : run) {
        if (c.unicode() > 0xFF)
            return false;
        out += char(c.unicode());
    }
    return true;
}

} // namespace

DecodedText decode(const QByteArray& bytes) {
    const LineEnd lineEnd = dominantLineEnd(bytes);
    if (std::optional<DecodedText> utf8 = decodeUtf8(bytes, lineEnd))
        return *utf8;
    return {showBreaks(QString::fromLatin1(bytes), lineEnd),
            {TextEncoding::Latin1, false, lineEnd, true}};
}

QString decodeAs(const QByteArray& bytes, const TextFileFormat& format) {
    if (format.encoding == TextEncoding::Latin1)
        return showBreaks(QString::fromLatin1(bytes), format.lineEnd);
    // The mark is dropped only when the format records one and the bytes really begin with it.
    const bool mark = format.byteOrderMark && bytes.startsWith(kUtf8Mark);
    return showBreaks(QString::fromUtf8(mark ? bytes.mid(kUtf8Mark.size()) : bytes),
                      format.lineEnd);
}

std::optional<QByteArray> encode(QStringView text, const TextFileFormat& format) {
    const QByteArray lineBreak = lineEndBytes(format.lineEnd);
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 3);
    if (format.encoding == TextEncoding::Utf8 && format.byteOrderMark)
        out += kUtf8Mark;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool lineBreakHere = c == u'\n' || c == QChar::ParagraphSeparator;
        const bool standIn = format.standIns && isPicture(c);
        if (!lineBreakHere && !standIn)
            continue;
        // The characters before this break or picture go out first, which keeps the text's order.
        if (!appendRun(out, text.mid(runStart, i - runStart), format.encoding))
            return std::nullopt;
        if (lineBreakHere)
            out += lineBreak;
        else
            out += c == kNulPicture ? '\0' : c == kCrPicture ? '\r' : '\n';
        runStart = i + 1;
    }
    // The characters after the last break or picture, or the whole text when there was none.
    if (!appendRun(out, text.mid(runStart), format.encoding))
        return std::nullopt;
    return out;
}

} // namespace TextFileCodec
