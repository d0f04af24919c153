#pragma once

#include "net/CAwaitedTag.h"
#include "transfer/TransferMessage.h"

#include <QByteArray>

// Reads the one message that a transfer awaits before its data (KCFAK or KCFNM) from the bytes
// that have arrived so far, without ever waiting: the tag first (bytes ahead of it skipped, see
// CTagHunt), then the fields once all of them are there. Bytes may come in any pieces; the
// outcome is the same however they are cut. A name field longer than allowed is refused as soon
// as its length has come, before anything is set aside for the name.
class CTransferReader {
public:
    enum class Status {
        Incomplete, // more bytes are needed
        Complete,   // message() holds the message; its bytes have left the buffer
        TooLong,    // the name field is longer than allowed; the reader stops reading
    };

    void expect(TransferMessage::Type type, int maxNameLength);
    // Consumes what it can from the front of `buffer`.
    Status take(QByteArray& buffer);

    const TransferMessage& message() const { return decoded; }
    TransferMessage::Type expected() const { return decoded.type; }
    // Whether any byte of the awaited message (or of what stands ahead of it) has arrived.
    bool begun() const { return start.begun(); }

private:
    Status takeFields(QByteArray& buffer);

    TransferMessage decoded;
    int maxName = 0;
    CAwaitedTag start;
    bool tooLong = false;
};
