/*
 * Gives each message name one event type for the process, and posts named messages as queued
 * events.
 */
#include "base/RegisteredMessage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

QEvent::Type RegisterMessageName(const char* name) {
    static QMutex mutex;
    static QHash<QByteArray, int> typesByName;
    // The lookup and the registration happen under one lock, so two threads registering one name
    // get the same type.
    QMutexLocker lock(&mutex);
    const QByteArray key(name);
    auto it = typesByName.constFind(key);
    if (it != typesByName.constEnd())
        return static_cast<QEvent::Type>(it.value());
    const int type = QEvent::registerEventType();
    typesByName.insert(key, type);
    return static_cast<QEvent::Type>(type);
}

void PostRegisteredMessage(QObject* target, QEvent::Type type, qintptr firstParam,
                           qintptr secondParam) {
    // A null target posts nothing.
    if (target)
        QCoreApplication::postEvent(target, new CRegisteredMessage(type, firstParam, secondParam));
}
