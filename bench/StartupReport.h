#pragma once

// What each measured program of bench_startup prints once it is up: the monotonic clock's time
// in milliseconds and its peak memory in KiB, on one line of standard output. The clock is the
// one the measuring process read just before starting it, so the difference is the time from
// process start, exec and dynamic linking included.

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace StartupReport {

inline double monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Returns once every given window has been exposed, and so painted, by the platform.
inline void waitUntilExposed(const QList<QWidget*>& windows) {
    auto allExposed = [&windows] {
        for (QWidget* window : windows) {
            if (!window->windowHandle() || !window->windowHandle()->isExposed())
                return false;
        }
        return true;
    };
    while (!allExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline void print() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", monotonicMilliseconds(), usage.ru_maxrss);
    std::fflush(stdout);
}

} // namespace StartupReport
