#pragma once

/*
 * The messages of a file transfer after the call set-up (encodings in net/WireFormat.h):
 *
 *   receiver -> sender   KCFAK  4B 43 46 41 4B             alone: ready for the name, and
 *                                                           again: the file is open, send data
 *   sender -> receiver   KCFNM  4B 43 46 4E 4D, text: the file's name without folders,
 *                               integer: the file's size in bytes
 *   sender -> receiver   data   integer count (1 to 8192), then count bytes of the file
 *   sender -> receiver   end    integer -1 (FF FF FF FF): every byte has been sent
 *                        abort  integer -2 (FE FF FF FF), instead of the end: stopped early
 *
 *   e.g. KCFNM for report.txt of 8192 bytes, 23 bytes in all:
 *        4B 43 46 4E 4D  0A 00 00 00  72 65 70 6F 72 74 2E 74 78 74  00 20 00 00
 *
 * A receiver skips any bytes ahead of the tag it expects. There is no acknowledgement per block.
 */

#include <QByteArray>
#include <QtGlobal>

// One message of a file transfer's exchange before its data, as a value.
struct TransferMessage {
    enum class Type { Kcfak, Kcfnm };

    Type type = Type::Kcfak;
    QByteArray name; // KCFNM: the file's name, as it travels
    qint32 size = 0; // KCFNM: the file's size in bytes

    static QByteArray tag(Type type);
    // The message's bytes on the wire.
    QByteArray encode() const;

    bool operator==(const TransferMessage& other) const {
        return type == other.type && name == other.name && size == other.size;
    }
};
