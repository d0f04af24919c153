// Keystroke to mirror: real key events typed into copy A's Local Broadcast Window, and the time
// until copy B's Remote Chat Window shows the change, for every keystroke. Beside it, the round
// trip of a minimal TCP ping-pong on the same loopback in the same run, with messages of the size
// of one typed character's message (18 bytes): a write, the peer's read and write back, the read,
// with the peer a thread that waits in its read, paced as the keys are.
// Copy B runs in a process of its own, as it would on the peer's computer (this program started
// again with --mirror); it writes the time to a pipe each time its mirror changes, and the
// keystroke's time runs from the key event until that moment, by the clock both processes share.
// The time from A's send to B's change is printed too, and the time until A has read B's report.
// Then both copies again in this one process, where a keystroke's time also holds A's repainting
// ahead of B's turn. The figures are printed, never judged.
//
//   bench_keystroke_to_mirror [keystrokes]     (default 10000; offscreen unless QT_QPA_PLATFORM)

#include "ChatCopies.h"
#include "LoopbackPair.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

qint64 monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

constexpr int kMessageBytes = 18; // KCTXT, start, end, length 1, one character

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

// The peer of the ping-pong runs on a thread of its own, blocked in its read until the message
// comes, as a peer process would be: each round trip holds two wake-ups, like a keystroke's way to
// another copy and a reply's way back.
QList<qint64> pingPongNanoseconds(int rounds) {
    QList<qint64> times;
    int a = -1, b = -1;
    if (!ConnectedLoopbackPair(a, b))
        return times;
    std::thread echo([b, rounds] {
        char received[kMessageBytes];
        for (int i = 0; i < rounds; ++i) {
            if (!readAll(b, received, kMessageBytes) ||
                ::write(b, received, kMessageBytes) != kMessageBytes)
                return;
        }
    });
    char message[kMessageBytes] = {'K', 'C', 'T', 'X', 'T'};
    char received[kMessageBytes];
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        if (::write(a, message, kMessageBytes) != kMessageBytes ||
            !readAll(a, received, kMessageBytes))
            break;
        times.append(clock.nsecsElapsed());
        QThread::usleep(2000); // paced as the keystrokes are, so that the peer sleeps between
    }
    ::close(a);
    echo.join();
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

bool typedKeyEdits(const CKivView& local, int key) {
    return !(key == Qt::Key_Backspace && local.textCursor().atStart());
}

// Both copies in this process: the time until B's mirror changed, seen from its signal.
QList<qint64> keystrokesInOneProcess(CKivView& local, CKivView& mirror, int keystrokes) {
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
        const bool edits = typedKeyEdits(local, key);
        shown = false;
        clock.start();
        QTest::keyClick(&local, Qt::Key(key)); // a real key event, pressed and released
        if (!edits)
            continue;
        if (!RunUntil([&] { return shown; }))
            break;
        times.append(shownAfter);
    }
    return times;
}

// Copy B in its own process: the time from the key event in A until B's mirror changed, by the
// clock both processes share (B reports the moment through the pipe). Keys come at most every 2 ms
// (a fast typist's keys are 50 ms apart), so that B has painted the last change before the next
// arrives; A's own events (repaints) are handled between keystrokes, outside the time. The parts of
// each keystroke's way: from the key event until A has sent the message (A's document reports its
// change right after sending), and from then until B's mirror changed, by the clock both processes
// share.
struct Parts {
    QList<qint64> keyToSent;
    QList<qint64> sentToShown;
    // Until A has read B's report: A's own work after sending (its layout, repaint requests,
    // scrolling after a line break) comes first, so this is longer than the way to B's mirror.
    QList<qint64> untilAHears;
};

QList<qint64> keystrokesToAnotherProcess(CKivView& local, int changes, int keystrokes,
                                         Parts& parts) {
    QList<qint64> times;
    QElapsedTimer clock;
    qint64 sentAt = 0;
    QObject::connect(local.document(), &QTextDocument::contentsChange, &local, [&] {
        parts.keyToSent.append(clock.nsecsElapsed());
        sentAt = monotonicNanoseconds();
    });
    local.setFocus();
    for (int i = 0; i < keystrokes; ++i) {
        const int key = keyFor(i);
        const bool edits = typedKeyEdits(local, key);
        const qint64 keyAt = monotonicNanoseconds();
        clock.start();
        QTest::keyClick(&local, Qt::Key(key));
        if (edits) {
            qint64 shownAt = 0;
            if (!readAll(changes, reinterpret_cast<char*>(&shownAt), sizeof shownAt))
                break;
            parts.untilAHears.append(clock.nsecsElapsed());
            times.append(shownAt - keyAt);
            parts.sentToShown.append(shownAt - sentAt);
        }
        QApplication::processEvents();
        QThread::usleep(2000);
    }
    return times;
}

// Calls `added` soon after a child was added to the watched object.
class ChildWatch : public QObject {
public:
    explicit ChildWatch(std::function<void()> onAdded) : added(std::move(onAdded)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, added);
        return false;
    }

private:
    std::function<void()> added;
};

// Copy B on its own: accepts the call and writes the time to standard output whenever a mirror
// changes.
int runMirror(int argc, char** argv) {
    QApplication application(argc, argv);
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });
    BenchCopy b(QStringLiteral("127.0.0.97"));
    if (!b.start())
        return 1;
    // Each window that the MDI area takes is looked at once it is whole; the Remote window's
    // changes are tied to the pipe.
    const auto watchNewWindows = [&b] {
        for (CKivView* mirror : b.remoteViews()) {
            if (mirror->property("watched").toBool())
                continue;
            mirror->setProperty("watched", true);
            QObject::connect(mirror->document(), &QTextDocument::contentsChange, mirror, [] {
                const qint64 now = monotonicNanoseconds();
                (void)!::write(STDOUT_FILENO, &now, sizeof now);
            });
        }
    };
    ChildWatch watch(watchNewWindows);
    b.app->mainFrame()->mdiArea()->viewport()->installEventFilter(&watch);
    return application.exec();
}

// Starts this program again as copy B; its standard output comes to `changes`.
pid_t startMirrorProcess(const char* program, int* changes) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(program, program, "--mirror", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    *changes = pipeEnds[0];
    return child;
}

void printFigures(const char* what, QList<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("%-44s %6lld  p50 %8.1f us  p99 %8.1f us  max %8.1f us\n", what,
                static_cast<long long>(nanoseconds.size()), Percentile(nanoseconds, 0.50) / 1000.0,
                Percentile(nanoseconds, 0.99) / 1000.0,
                nanoseconds.isEmpty() ? 0.0 : nanoseconds.last() / 1000.0);
}

} // namespace

// Calls the copy on 127.0.0.97 and waits until A's keys reach it: the caller joins the broadcast
// once it has answered the callee's opening message.
bool connectToB(BenchCopy& a) {
    a.call(QStringLiteral("127.0.0.97"));
    const bool joined = RunUntil([&] {
        const QList<CKivView*> calls = a.remoteViews();
        if (calls.isEmpty())
            return false;
        CManagedSocket* s = a.app->socketManager()->socket(calls.first()->connection());
        return s && s->broadcastMember();
    });
    RunUntil([] { return false; }, 200); // let the opening messages settle
    return joined;
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--mirror") == 0)
        return runMirror(argc, argv);
    const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    int changes = -1;
    const pid_t mirrorProcess = startMirrorProcess(argv[0], &changes);
    QApplication application(argc, argv);
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });

    const QList<qint64> pingPong = pingPongNanoseconds(keystrokes);
    QList<qint64> twoProcesses;
    Parts parts;
    {
        BenchCopy a(QStringLiteral("127.0.0.96"));
        QThread::msleep(300); // B's start-up, before A calls it
        if (mirrorProcess > 0 && a.start() && connectToB(a))
            twoProcesses = keystrokesToAnotherProcess(*a.localView(), changes, keystrokes, parts);
        else
            std::fprintf(stderr, "copy B in its own process could not be reached\n");
    }
    if (mirrorProcess > 0) {
        ::kill(mirrorProcess, SIGTERM);
        ::waitpid(mirrorProcess, nullptr, 0);
    }

    QList<qint64> oneProcess;
    {
        BenchCopy a(QStringLiteral("127.0.0.96"));
        BenchCopy b(QStringLiteral("127.0.0.97"));
        if (a.start() && b.start() && connectToB(a) && !b.remoteViews().isEmpty())
            oneProcess =
                keystrokesInOneProcess(*a.localView(), *b.remoteViews().first(), keystrokes);
        else
            std::fprintf(stderr, "the copies in one process did not connect\n");
    }

    std::printf("keystroke to mirror, %d keystrokes\n", keystrokes);
    printFigures("baseline: TCP ping-pong round trip, 18 bytes", pingPong);
    printFigures("Kiv: key in A to B's mirror, B its own process", twoProcesses);
    printFigures("Kiv: the same, both copies in one process", oneProcess);
    printFigures("  of which: key event to A's message sent", parts.keyToSent);
    printFigures("  of which: sent to B's mirror changed", parts.sentToShown);
    printFigures("  until A hears of it (after its own work)", parts.untilAHears);
    return twoProcesses.isEmpty() || oneProcess.isEmpty() ? 1 : 0;
}
