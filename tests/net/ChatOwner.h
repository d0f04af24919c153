#pragma once

#include "base/RegisteredMessage.h"
#include "chat/CChatReader.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"

#include <QHash>
#include <QList>
#include <QObject>

// Reads chat connections as a Remote Chat Window does: on each data-ready notice it moves what
// has arrived into the inbound buffer, takes every whole message, re-arms; a refused length
// breaks the connection off; a close closes it. It keeps what it was handed, in order.
class ChatOwner : public QObject {
public:
    struct Entry {
        SocketId connection;
        bool closed; // else a message
        int code;    // of the close
        ChatMessage message;
    };

    static constexpr int kReadPerNotice = 16 * 1024;

    explicit ChatOwner(CSocketManager& sockets) : sockets(sockets) {}

    // Makes this the connection's owner; bytes that came before are announced to it.
    void adopt(SocketId id) {
        if (CManagedSocket* s = sockets.socket(id))
            s->setEventWindow(this);
        sockets.RearmDataReady(id);
    }

    QList<ChatMessage> messagesOf(SocketId id) const {
        QList<ChatMessage> messages;
        for (const Entry& e : log)
            if (e.connection == id && !e.closed)
                messages << e.message;
        return messages;
    }
    // Where in the log the connection's close is; -1 while it is open.
    int closeAt(SocketId id) const {
        for (int i = 0; i < log.size(); ++i)
            if (log[i].connection == id && log[i].closed)
                return i;
        return -1;
    }

    QList<Entry> log;

protected:
    bool event(QEvent* e) override {
        auto* message = dynamic_cast<CRegisteredMessage*>(e);
        if (!message)
            return QObject::event(e);
        const auto id = static_cast<SocketId>(message->secondParam());
        if (e->type() == ORV_SM_DATAREADY) {
            read(id);
        } else if (e->type() == ORV_SM_CLOSED) {
            log << Entry{id, true, int(message->firstParam()), {}};
            sockets.CloseSocket(id);
        }
        return true;
    }

private:
    void read(SocketId id) {
        CManagedSocket* s = sockets.socket(id);
        if (!s)
            return;
        s->readAvailable(kReadPerNotice);
        CChatReader& reader = readers[id];
        for (;;) {
            const CChatReader::Status status = reader.take(s->inbound());
            if (status == CChatReader::Status::Complete) {
                log << Entry{id, false, 0, reader.message()};
                continue;
            }
            if (status == CChatReader::Status::TooLong)
                s->Abort();
            break;
        }
        sockets.RearmDataReady(id);
    }

    CSocketManager& sockets;
    QHash<SocketId, CChatReader> readers;
};
