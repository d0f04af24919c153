#include "shell/CTerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe of the object that handles the signals now, -1 while none does.
// Lock-free, so the handler may read it.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

CTerminationSignals::CTerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    int none = -1;
    if (!signalPipe.compare_exchange_strong(none, writeEnd))
        return; // another object handles them
    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &CTerminationSignals::readPending);

    struct sigaction action = {};
    action.sa_handler = &CTerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    // Whatever the signal interrupts goes on; the work happens later in the event loop.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kHandled); ++i)
        ::sigaction(kHandled[i], &action, &previous[i]);
    active = true;
}

CTerminationSignals::~CTerminationSignals() {
    if (active) {
        for (size_t i = 0; i < std::size(kHandled); ++i)
            ::sigaction(kHandled[i], &previous[i], nullptr);
        signalPipe.store(-1);
    }
    delete notifier;
    if (readEnd >= 0)
        ::close(readEnd);
    if (writeEnd >= 0)
        ::close(writeEnd);
}

// Runs inside the signal: only async-signal-safe calls, and errno as it was found.
void CTerminationSignals::handle(int signalNumber) {
    const int savedErrno = errno;
    const int pipe = signalPipe.load();
    if (pipe >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a notice; this one may go.
        [[maybe_unused]] const ssize_t written = ::write(pipe, &number, 1);
    }
    errno = savedErrno;
}

void CTerminationSignals::readPending() {
    unsigned char numbers[64];
    for (;;) {
        const ssize_t count = ::read(readEnd, numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(numbers[i]);
    }
}
