#pragma once

#include "base/RegisteredMessage.h"
#include "net/SocketEvents.h"
#include "net/SocketId.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QTest>
#include <QTimer>

// Stands in for a window: records every named message posted to it, in arrival order.
class EventRecorder : public QObject {
public:
    struct Entry {
        QEvent::Type type;
        qintptr code;
        qintptr socket;
    };

    QList<Entry> entries;

    int countOf(QEvent::Type type, SocketId socket = -1) const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.type == type && (socket < 0 || e.socket == socket);
        return n;
    }

    // Handles events until a message of `type` (for `socket`, when given) has arrived. Blocks
    // between events; a timer wakes it now and then so that the deadline is kept.
    bool waitFor(QEvent::Type type, SocketId socket = -1, int timeoutMs = 5000) {
        const QDeadlineTimer deadline(timeoutMs);
        QTimer wake;
        wake.start(20);
        while (countOf(type, socket) == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return countOf(type, socket) > 0;
    }

    const Entry* first(QEvent::Type type) const {
        for (const Entry& e : entries)
            if (e.type == type)
                return &e;
        return nullptr;
    }

protected:
    bool event(QEvent* e) override {
        if (auto* message = dynamic_cast<CRegisteredMessage*>(e)) {
            entries.append({e->type(), message->firstParam(), message->secondParam()});
            return true;
        }
        return QObject::event(e);
    }
};
