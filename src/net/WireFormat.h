#pragma once

/*
 * Wire encodings shared by every Kiv protocol on TCP. Nothing frames a message: a message is a
 * tag followed by its fields, and fields follow each other directly.
 *
 *   tag      5 ASCII letters, e.g.  4B 48 49 41 4D  ("KHIAM")
 *   integer  32-bit two's complement, least significant byte first:
 *            1 -> 01 00 00 00,  -2 -> FE FF FF FF
 *   text     integer N, then exactly N bytes, no terminator; N = 0 is the integer alone:
 *            "ab" -> 02 00 00 00 61 62,  "" -> 00 00 00 00
 *            a receiver takes a text up to its first zero byte; N < 1 means the empty text
 *   line     the text's bytes, then CR LF (whois and finger only)
 */

#include <QByteArray>
#include <QtGlobal>

namespace WireFormat {

inline constexpr int kTagLength = 5;

QByteArray encodeInteger(qint32 value);
qint32 decodeInteger(const char* fourBytes);
QByteArray encodeText(const QByteArray& text);

// Cuts a received text at its first zero byte.
QByteArray textUpToZero(const QByteArray& bytes);

// One step of the hunt for a tag in a stream, given the bytes that a peek saw at its head.
// The peeked bytes are searched as text, up to their first zero byte.
struct TagScan {
    bool found = false;
    int bytesToDiscard = 0; // stream bytes to consume now (the tag included when found)
    bool stuck = false;     // a zero byte ahead hides everything after it: only a time-out ends it
};

// `windowSize` is the most a peek can return; when the peek filled it without a zero byte and
// without the tag, all but the last tag-length bytes go, so a tag that straddles the window's
// end is still found once the rest arrives.
TagScan scanForTag(const QByteArray& peeked, const QByteArray& tag, int windowSize);

} // namespace WireFormat
