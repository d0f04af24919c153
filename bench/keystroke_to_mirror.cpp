// Keystroke to mirror: real key events typed into copy A's Local Broadcast Window, and the time
// until copy B's Remote Chat Window shows the change, for every keystroke. Beside it, the round
// trip of a minimal TCP ping-pong on the same loopback in the same run, with messages of the size
// of one typed character's message (18 bytes): a write, the peer's read and write back, the read.
// Both copies live in this process, so a keystroke's time also holds A's and B's event handling.
// The figures are printed, never judged.
//
//   bench_keystroke_to_mirror [keystrokes]     (default 10000; offscreen unless QT_QPA_PLATFORM)

#include "ChatCopies.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMessageBytes = 18; // KCTXT, start, end, length 1, one character

// One connected pair of plain blocking TCP sockets on loopback, Nagle's algorithm off.
bool connectedPair(int& a, int& b) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    a = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(a, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return false;
    b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int on = 1;
    ::setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return b >= 0;
}

bool readAll(int descriptor, char* buffer, int count) {
    while (count > 0) {
        const ssize_t got = ::read(descriptor, buffer, size_t(count));
        if (got <= 0)
            return false;
        buffer += got;
        count -= int(got);
    }
    return true;
}

QList<qint64> pingPongNanoseconds(int rounds) {
    QList<qint64> times;
    int a = -1, b = -1;
    if (!connectedPair(a, b))
        return times;
    char message[kMessageBytes] = {'K', 'C', 'T', 'X', 'T'};
    char received[kMessageBytes];
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        if (::write(a, message, kMessageBytes) != kMessageBytes ||
            !readAll(b, received, kMessageBytes) ||
            ::write(b, received, kMessageBytes) != kMessageBytes ||
            !readAll(a, received, kMessageBytes))
            break;
        times.append(clock.nsecsElapsed());
    }
    ::close(a);
    ::close(b);
    return times;
}

// The keys typed: words of letters with a space between, a line break now and then, and a
// Backspace that takes back a letter, so that the window's text keeps a steady size.
int keyFor(int i) {
    if (i % 97 == 96)
        return Qt::Key_Return;
    if (i % 13 == 12)
        return Qt::Key_Backspace;
    if (i % 7 == 6)
        return Qt::Key_Space;
    return Qt::Key_A + i % 26;
}

QList<qint64> keystrokeNanoseconds(CKivView& local, CKivView& mirror, int keystrokes) {
    QList<qint64> times;
    QElapsedTimer clock;
    bool shown = false;
    qint64 shownAfter = 0;
    QObject::connect(mirror.document(), &QTextDocument::contentsChange, &mirror, [&] {
        if (!shown) {
            shown = true;
            shownAfter = clock.nsecsElapsed();
        }
    });
    local.setFocus();
    for (int i = 0; i < keystrokes; ++i) {
        const int key = keyFor(i);
        const bool edits = !(key == Qt::Key_Backspace && local.textCursor().atStart());
        shown = false;
        clock.start();
        QTest::keyClick(&local, Qt::Key(key),
                        Qt::NoModifier); // a real key event, pressed and released
        if (!edits)
            continue;
        if (!RunUntil([&] { return shown; }))
            break;
        times.append(shownAfter);
    }
    return times;
}

void printFigures(const char* what, QList<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("%-44s %6lld  p50 %8.1f us  p99 %8.1f us  max %8.1f us\n", what,
                static_cast<long long>(nanoseconds.size()), Percentile(nanoseconds, 0.50) / 1000.0,
                Percentile(nanoseconds, 0.99) / 1000.0,
                nanoseconds.isEmpty() ? 0.0 : nanoseconds.last() / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });

    BenchCopy a(QStringLiteral("127.0.0.96"));
    BenchCopy b(QStringLiteral("127.0.0.97"));
    if (!a.start() || !b.start()) {
        std::fprintf(stderr, "copies could not start (addresses 127.0.0.96 and .97 in use?)\n");
        return 1;
    }
    a.call(QStringLiteral("127.0.0.97"));
    // Connected both ways, and A's first key would reach B: the caller joins the broadcast once
    // it has answered the callee's opening message.
    if (!RunUntil([&] {
            const QList<CKivView*> mirrors = b.remoteViews();
            return !mirrors.isEmpty() && !a.remoteViews().isEmpty() &&
                   a.remoteViews().first()->title().endsWith(QLatin1String(") - Connected")) &&
                   mirrors.first()->title().endsWith(QLatin1String(") - Connected"));
        })) {
        std::fprintf(stderr, "the copies did not connect\n");
        return 1;
    }
    RunUntil([] { return false; }, 200); // let the opening messages settle
    CKivView* mirror = b.remoteViews().first();

    const QList<qint64> pingPong = pingPongNanoseconds(keystrokes);
    const QList<qint64> typed = keystrokeNanoseconds(*a.localView(), *mirror, keystrokes);
    std::printf("keystroke to mirror, %d keystrokes, both copies in one process\n", keystrokes);
    printFigures("baseline: TCP ping-pong round trip, 18 bytes", pingPong);
    printFigures("Kiv: key event in A to B's mirror changed", typed);
    return typed.size() > keystrokes / 2 ? 0 : 1;
}
