#pragma once

/*
 * The call set-up handshake on a fresh connection to a callee's port 7001 (encodings in
 * WireFormat.h):
 *
 *   answerer -> caller   KHIAM  4B 48 49 41 4D, text: the answerer's user name
 *   caller -> answerer   KRIAM  4B 52 49 41 4D, integer call kind (1 chat, 3 file transfer),
 *                               text: the caller's user name
 *   answerer -> caller   KHKIV  4B 48 4B 49 56, integer answer (1 accepted, 0 refused)
 *
 *   e.g. KHIAM from "Ann":   4B 48 49 41 4D 03 00 00 00 41 6E 6E
 *        KRIAM chat, "":     4B 52 49 41 4D 01 00 00 00 00 00 00 00
 *        KHKIV accepted:     4B 48 4B 49 56 01 00 00 00
 *
 * A receiver skips any bytes ahead of the tag it expects. A name length below 1 means the empty
 * name and no name bytes follow; a name is taken up to its first zero byte.
 */

#include <QByteArray>
#include <QtGlobal>

// One handshake message as a value.
struct HandshakeMessage {
    enum class Type { Khiam, Kriam, Khkiv };

    Type type = Type::Khiam;
    qint32 number = 0; // KRIAM: the call kind; KHKIV: the answer; KHIAM: unused
    QByteArray name;   // KHIAM and KRIAM: the sender's user name

    static QByteArray tag(Type type);
    // The message's bytes on the wire.
    QByteArray encode() const;
};
