#pragma once

#include "document/TextFileFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// A document's text and the format its file is written in.
struct DecodedText {
    QString text;
    TextFileFormat format;
};

// Turns a text file's bytes into the text an editor shows and back, without losing a byte:
// encode(decode(b)) gives b for every byte string b.
//
// The text uses '\n' for a line break of the file's style (U+2029, a paragraph separator, is
// taken as one too when encoding: editors hand their text out that way). A NUL byte, and each CR
// or LF that is not part of the file's line end, is shown as a control picture (␀, ␍, ␊) and
// written back as that byte; in a UTF-8 file that holds control pictures of its own, those stay
// characters when the file needs no stand-ins, and the file is read as Latin-1 when it does.
// Latin-1 is also the reading of every byte string that is not valid UTF-8, and of UTF-8 holding
// a character that an editor would take for a line break (U+2029, U+FDD0, U+FDD1).
namespace TextFileCodec {

constexpr char16_t kNulPicture = u'\u2400';
constexpr char16_t kLfPicture = u'\u240A';
constexpr char16_t kCrPicture = u'\u240D';

// The text of `bytes` and the format they were found in. The line end is the most frequent
// one; ties and files without a line break take LF.
DecodedText decode(const QByteArray& bytes);
// The text of `bytes` read in `format` (its encoding must be able to read them: Latin-1 always
// can).
QString decodeAs(const QByteArray& bytes, const TextFileFormat& format);
// The bytes of `text` in `format`; none when the encoding cannot hold one of its characters
// (Latin-1 holds U+0000 to U+00FF only).
std::optional<QByteArray> encode(QStringView text, const TextFileFormat& format);

} // namespace TextFileCodec
