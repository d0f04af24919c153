#pragma once

#include "chat/ChatMessage.h"

#include <QByteArray>

// Reads the chat messages of one connection (ChatMessage.h) from the bytes that have arrived so
// far, without ever waiting, and hands them out one at a time, whole. It keeps its place between
// calls: a message may come in one piece or a byte at a time, and the outcome is the same however
// the bytes are cut. A message cut short yields nothing.
//
// A message's head (its tag and integers, at most 17 bytes) waits in the buffer until it is
// whole; a KCTXT text is taken from the buffer as it comes, so that a text longer than the
// buffer can hold still gets through. Memory for a text grows with what has arrived, never by
// more than kTextChunk ahead of it, and a length above the maximum is refused as soon as it has
// been read, before anything is set aside for it.
class CChatReader {
public:
    // A mirror never grows past this many bytes, so no single text may be longer by default.
    static constexpr qint32 kDefaultMaxTextLength = 1'048'575;
    static constexpr qsizetype kTextChunk = 64 * 1024;

    enum class Status {
        Incomplete, // more bytes are needed
        Complete,   // message() holds the next message; its bytes have left the buffer
        TooLong,    // a KCTXT announced a text longer than allowed; the reader reads no more
    };

    explicit CChatReader(qint32 maxTextLength = kDefaultMaxTextLength);

    // The longest text accepted from a KCTXT whose length has not been read yet.
    void setMaxTextLength(qint32 maxTextLength) { maxText = maxTextLength; }
    qint32 maxTextLength() const { return maxText; }

    // Consumes from the front of `buffer` what belongs to the next message.
    Status take(QByteArray& buffer);

    // After Complete, the message; while a KCTXT's text is coming, what has come of it so far;
    // after TooLong, the refused KCTXT's positions with an empty text.
    const ChatMessage& message() const { return decoded; }
    // Memory set aside for the text of the message under way.
    qsizetype heldBytes() const { return inText ? decoded.text.capacity() : 0; }

private:
    Status takeHead(QByteArray& buffer);
    Status takeText(QByteArray& buffer);

    ChatMessage decoded;
    qint32 maxText;
    qint32 textLength = 0; // of the KCTXT whose text is coming
    bool inText = false;
    bool tooLong = false;
};
