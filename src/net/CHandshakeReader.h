#pragma once

#include "net/CAwaitedTag.h"
#include "net/HandshakeMessage.h"

#include <QByteArray>

// Reads the one handshake message that a connection in call set-up awaits, from the bytes that
// have arrived so far, without ever waiting: the tag first (bytes ahead of it skipped, see
// CTagHunt), then the message's fields once all of them are there. It keeps its place between
// calls, so the bytes may come in any pieces; the outcome is the same however they are cut.
class CHandshakeReader {
public:
    enum class Status {
        Incomplete, // more bytes are needed
        Complete,   // message() holds the message; its bytes have left the buffer
        TooLong,    // the name is longer than allowed; the reader stops reading
    };

    // Starts looking for a message of `type` whose name may be up to `maxNameLength` bytes.
    void expect(HandshakeMessage::Type type, int maxNameLength);
    // Consumes what it can from the front of `buffer`.
    Status take(QByteArray& buffer);

    const HandshakeMessage& message() const { return decoded; }
    HandshakeMessage::Type expected() const { return decoded.type; }
    // Whether any byte of the awaited message (or of what stands ahead of it) has arrived.
    bool begun() const { return start.begun(); }

private:
    Status takeFields(QByteArray& buffer);

    HandshakeMessage decoded;
    int maxName = 0;
    CAwaitedTag start;
    bool tooLong = false;
};
