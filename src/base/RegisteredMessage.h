#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// Kiv's windows talk to each other through named messages posted on the user-interface thread.
// Each name is registered once per process; equal names always give the same event type.
QEvent::Type RegisterMessageName(const char* name);

// A posted named message with its two parameters. For socket events the first parameter is the
// code (an error code or 0) and the second the id of the socket concerned (0 for none).
class CRegisteredMessage : public QEvent {
public:
    CRegisteredMessage(QEvent::Type type, qintptr firstParam, qintptr secondParam)
        : QEvent(type), first(firstParam), second(secondParam) {}

    qintptr firstParam() const { return first; }
    qintptr secondParam() const { return second; }

private:
    qintptr first;
    qintptr second;
};

// Queues the message for `target`; it is delivered later, in posting order, on the target's
// thread. Safe to call from any thread as long as `target` outlives the call.
void PostRegisteredMessage(QObject* target, QEvent::Type type, qintptr firstParam,
                           qintptr secondParam);
