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

#include <functional>

// Handles events until `done` holds or the deadline passes; returns `done()`. Blocks between
// events (a timer wakes it now and then to look again), so that it costs no processor time of
// its own: tests that measure processor time wait with it.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(20);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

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

    // Handles events until `count` messages of `type` (for `socket`, when given) have arrived.
    bool waitFor(QEvent::Type type, SocketId socket = -1, int timeoutMs = 5000, int count = 1) {
        return waitUntil([&] { return countOf(type, socket) >= count; }, timeoutMs);
    }

    const Entry* first(QEvent::Type type) const {
        for (const Entry& e : entries)
            if (e.type == type)
                return &e;
        return nullptr;
    }

    const Entry* last(QEvent::Type type) const {
        for (auto it = entries.crbegin(); it != entries.crend(); ++it)
            if (it->type == type)
                return &*it;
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
