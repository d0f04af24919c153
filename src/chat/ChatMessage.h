#pragma once

/*
 * The chat messages on an established chat connection, in both directions (encodings in
 * net/WireFormat.h). Nothing frames a message: its tag, then its fields, then the next tag.
 *
 *   KCTXT  4B 43 54 58 54  integer start, integer end, text: replace start..end by the text
 *   KCSSL  4B 43 53 53 4C  integer start, integer end: select start..end
 *   KCEMT  4B 43 45 4D 54  the sender's window was emptied
 *   KCPOS  4B 43 50 4F 53  the sender's Local Broadcast Window was closed
 *   KCMOS  4B 43 4D 4F 53  integer offset: the answering side's window length at the start
 *   KCMOA  4B 43 4D 4F 41  integer offset: the calling side's window length, in answer
 *   KCSTH  4B 43 53 54 48  "Are you still there?"
 *
 *   e.g. KCTXT 3, 5, "x":     4B 43 54 58 54 03 00 00 00 05 00 00 00 01 00 00 00 78
 *        KCTXT 0, 2, "":      4B 43 54 58 54 00 00 00 00 02 00 00 00 00 00 00 00
 *        KCTXT 7, 7, CR LF:   4B 43 54 58 54 07 00 00 00 07 00 00 00 02 00 00 00 0D 0A
 *        KCSSL 0, -1:         4B 43 53 53 4C 00 00 00 00 FF FF FF FF
 *        KCMOS 40:            4B 43 4D 4F 53 28 00 00 00
 *        KCEMT:               4B 43 45 4D 54
 *
 * A tag is exactly five bytes, compared case-sensitively. An unknown tag is taken alone, so the
 * next five bytes are read as the next tag. A KCTXT text keeps all of its N bytes, zero bytes
 * included; N below 1 means the empty text and no text bytes follow.
 */

#include <QByteArray>
#include <QtGlobal>

// One chat message as a value.
struct ChatMessage {
    enum class Type { Kctxt, Kcssl, Kcemt, Kcpos, Kcmos, Kcmoa, Kcsth, Unknown };

    Type type = Type::Unknown;
    qint32 start = 0;  // KCTXT and KCSSL
    qint32 end = 0;    // KCTXT and KCSSL
    qint32 offset = 0; // KCMOS and KCMOA
    // KCTXT: the text. Unknown: the five bytes that stood where a tag was expected.
    QByteArray text;

    static ChatMessage replace(qint32 start, qint32 end, const QByteArray& text);
    static ChatMessage select(qint32 start, qint32 end);
    static ChatMessage withOffset(Type type, qint32 offset); // KCMOS or KCMOA
    static ChatMessage withoutFields(Type type);             // KCEMT, KCPOS or KCSTH

    // The tag of a known type; empty for Unknown.
    static QByteArray tag(Type type);
    // The type whose tag is exactly these bytes; Unknown for anything else.
    static Type typeOfTag(const QByteArray& tag);

    // The whole message as it goes on the wire, so that it can leave in one write.
    QByteArray encode() const;

    bool operator==(const ChatMessage& other) const;
    bool operator!=(const ChatMessage& other) const { return !(*this == other); }
};
