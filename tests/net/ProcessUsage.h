#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

// What this process has used so far: processor time, to show that a wait blocks instead of
// spinning, and resident memory, to show that a loop leaves nothing behind.
inline qint64 processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Under AddressSanitizer freed memory waits in a quarantine, so resident memory grows anyway.
inline bool residentMemoryTellsLeaks() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

inline qint64 residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
