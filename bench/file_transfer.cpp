// File transfer throughput: one large file sent between two copies of Kiv over loopback into a
// download folder on the same disk, beside `socat -u` copying the same file over loopback into
// the same folder, in the same run. While Kiv's transfer runs it also measures how late each
// copy's user-interface thread answers a 10 ms timer, the copies' memory (peak against idle),
// and the chat between the same two copies: a key typed every 50 ms in the sender's Local
// Broadcast Window, timed until the receiver's Remote Chat Window shows it.
//
// The receiver runs in a process of its own (this program started again with --receiver). Both
// take times from the same monotonic clock, so the receiver's times are compared directly.
// Figures are printed, never judged.
//
//   bench_file_transfer [MiB]      (default 1024; offscreen unless QT_QPA_PLATFORM is set)

#include "ChatCopies.h"
#include "base/CommandIds.h"
#include "transfer/CFileTransfer.h"
#include "transfer/CTransferWindow.h"
#include "transfer/DownloadFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kSenderAddress = QStringLiteral("127.0.0.85");
const QString kReceiverAddress = QStringLiteral("127.0.0.86");
const QString kSocatAddress = QStringLiteral("127.0.0.87");

qint64 monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Resident memory of this process, in KiB: now (VmRSS) or at its peak (VmHWM).
qint64 memoryKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// How late a 10 ms timer fires, at worst, while it runs: how long the user-interface thread
// kept anything waiting.
class LatenessProbe : public QObject {
public:
    void start() {
        worst = 0;
        last = monotonicNanoseconds();
        timer.start(10, Qt::PreciseTimer, this);
    }
    void stop() { timer.stop(); }
    qint64 worstMicroseconds() const { return worst / 1000; }

protected:
    void timerEvent(QTimerEvent*) override {
        const qint64 now = monotonicNanoseconds();
        worst = qMax(worst, now - last - 10000000);
        last = now;
    }

private:
    QBasicTimer timer;
    qint64 last = 0;
    qint64 worst = 0;
};

void writeLine(int descriptor, const QByteArray& line) {
    const QByteArray bytes = line + '\n';
    if (::write(descriptor, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::perror("write");
}

// ---- the receiving copy, in its own process -------------------------------------------------

int runReceiver(const QString& downloads, int reportDescriptor) {
    BenchCopy copy(kReceiverAddress);
    DownloadFolder::store(copy.store, downloads);
    if (!copy.start())
        return 1;
    copy.app->mainFrame()->setIncomingFileQuestion([](const QByteArray&) { return true; });
    writeLine(reportDescriptor, "listening");
    LatenessProbe lateness;
    qint64 idleKiB = 0;
    // Every change of the Remote window's text is a key typed by the sender. The window is looked
    // for until the call has come; that is before anything is measured.
    QTimer lookForRemote;
    QObject::connect(&lookForRemote, &QTimer::timeout, [&] {
        const QList<CKivView*> remotes = copy.remoteViews();
        if (remotes.isEmpty())
            return;
        lookForRemote.stop();
        QObject::connect(
            remotes.first()->document(), &QTextDocument::contentsChanged, [reportDescriptor] {
                writeLine(reportDescriptor, "key " + QByteArray::number(monotonicNanoseconds()));
            });
        writeLine(reportDescriptor, "ready");
    });
    lookForRemote.start(5);
    QObject::connect(copy.app.get(), &CKivApp::transferWindowOpened, [&](CTransferWindow* window) {
        idleKiB = memoryKiB("VmRSS:");
        lateness.start();
        CFileTransfer* transfer = &window->transfer();
        QObject::connect(transfer, &CFileTransfer::statusChanged, [&, transfer] {
            if (!transfer->ended())
                return;
            lateness.stop();
            writeLine(reportDescriptor, "done " + QByteArray::number(monotonicNanoseconds()) + ' ' +
                                            QByteArray::number(transfer->bytesDone()) + ' ' +
                                            QByteArray::number(lateness.worstMicroseconds()) + ' ' +
                                            QByteArray::number(idleKiB) + ' ' +
                                            QByteArray::number(memoryKiB("VmHWM:")) + ' ' +
                                            transfer->statusText().toUtf8().replace(' ', '_'));
        });
    });
    return QApplication::exec();
}

// ---- the sending copy and the measurements --------------------------------------------------

struct KivFigures {
    double seconds = 0;
    qint64 bytes = 0;
    QString outcome;
    qint64 senderLateUs = 0, receiverLateUs = 0;
    qint64 senderIdleKiB = 0, senderPeakKiB = 0, receiverIdleKiB = 0, receiverPeakKiB = 0;
    QList<qint64> keyMicroseconds;
};

bool makeSource(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(2026);
    for (qint64 written = 0; written < size; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const qint64 part = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), part) != part)
            return false;
    }
    return true;
}

double socatSeconds(const QString& source, const QString& destination) {
    QFile::remove(destination);
    QProcess listener;
    listener.start(QStringLiteral("socat"),
                   {QStringLiteral("-u"),
                    QStringLiteral("TCP-LISTEN:7201,bind=%1,reuseaddr").arg(kSocatAddress),
                    QStringLiteral("OPEN:%1,creat,trunc").arg(destination)});
    if (!listener.waitForStarted())
        return -1;
    QThread::msleep(200); // socat gives no sign that it listens; it is not part of the time
    QElapsedTimer clock;
    clock.start();
    QProcess sender;
    sender.start(QStringLiteral("socat"),
                 {QStringLiteral("-u"), QStringLiteral("OPEN:%1").arg(source),
                  QStringLiteral("TCP:%1:7201").arg(kSocatAddress)});
    if (!sender.waitForFinished(600000) || !listener.waitForFinished(600000))
        return -1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return QFileInfo(destination).size() == QFileInfo(source).size() ? seconds : -1;
}

KivFigures runKiv(const QString& source, const QString& downloads, const char* program) {
    KivFigures figures;
    int pipeDescriptors[2];
    if (::pipe(pipeDescriptors) != 0)
        return figures;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeDescriptors[0]);
        ::execl(program, program, "--receiver", downloads.toLocal8Bit().constData(),
                QByteArray::number(pipeDescriptors[1]).constData(), nullptr);
        ::_exit(127);
    }
    ::close(pipeDescriptors[1]);
    // The receiver ends with this run, however it ends.
    const std::unique_ptr<void, std::function<void(void*)>> receiverEnds(
        reinterpret_cast<void*>(1), [child](void*) {
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
        });

    BenchCopy sender(kSenderAddress);
    if (!sender.start()) {
        std::fprintf(stderr, "the sending copy did not start\n");
        return figures;
    }
    QByteArray pending;
    bool receiverListening = false;
    bool receiverReady = false;
    bool done = false;
    qint64 endNs = 0;
    QList<qint64> keySentNs;
    QSocketNotifier reports(pipeDescriptors[0], QSocketNotifier::Read);
    QObject::connect(&reports, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(pipeDescriptors[0], buffer, sizeof buffer);
        if (got <= 0) {
            reports.setEnabled(false);
            done = true;
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            if (words.first() == "listening") {
                receiverListening = true;
            } else if (words.first() == "ready") {
                receiverReady = true;
            } else if (words.first() == "key" && !keySentNs.isEmpty()) {
                const qint64 sentAt = keySentNs.takeFirst();
                figures.keyMicroseconds.append((words.at(1).toLongLong() - sentAt) / 1000);
            } else if (words.first() == "done" && words.size() >= 7) {
                endNs = words.at(1).toLongLong();
                figures.bytes = words.at(2).toLongLong();
                figures.receiverLateUs = words.at(3).toLongLong();
                figures.receiverIdleKiB = words.at(4).toLongLong();
                figures.receiverPeakKiB = words.at(5).toLongLong();
                figures.outcome = QString::fromUtf8(words.at(6)).replace(QLatin1Char('_'), u' ');
                done = true;
            }
        }
    });

    // The receiver takes calls once it has started.
    if (!RunUntil([&] { return receiverListening; }, 30000)) {
        std::fprintf(stderr, "the receiver did not start\n");
        return figures;
    }
    sender.call(kReceiverAddress);
    if (!RunUntil([&] { return receiverReady && sender.remoteViews().size() == 1; }, 30000)) {
        std::fprintf(stderr, "the call was not taken (receiver ready: %d, Remote windows: %d%s)\n",
                     int(receiverReady), int(sender.remoteViews().size()),
                     sender.remoteViews().isEmpty()
                         ? ""
                         : qPrintable(QStringLiteral(", ") +
                                      sender.remoteViews().first()->kivDocument().title()));
        return figures;
    }
    // Send... acts on the active window: the Remote window, as a click on it makes it.
    CKivView* remote = sender.remoteViews().first();
    QMdiArea* area = sender.app->mainFrame()->mdiArea();
    QAction* send = sender.app->mainFrame()->action(Command::Send);
    if (!RunUntil(
            [&] {
                for (QMdiSubWindow* child : area->subWindowList())
                    if (child->isAncestorOf(remote) && area->activeSubWindow() != child)
                        area->setActiveSubWindow(child);
                remote->setFocus();
                return sender.app->activeView() == remote && send->isEnabled();
            },
            30000)) {
        std::fprintf(stderr, "Send... never became available\n");
        return figures;
    }
    sender.app->setFileToSendQuestion([&] { return source; });

    LatenessProbe lateness;
    figures.senderIdleKiB = memoryKiB("VmRSS:");
    lateness.start();
    // A key every 50 ms in the Local Broadcast Window while the file goes.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        keySentNs.append(monotonicNanoseconds());
        QTest::keyClick(sender.localView(), Qt::Key_A);
    });
    const qint64 startNs = monotonicNanoseconds();
    send->trigger();
    typing.start(50);
    RunUntil([&] { return done; }, 3600000);
    typing.stop();
    lateness.stop();
    figures.senderLateUs = lateness.worstMicroseconds();
    figures.senderPeakKiB = memoryKiB("VmHWM:");
    figures.seconds = double(endNs - startNs) / 1e9;
    return figures;
}

void printFigures(qint64 size, double socat, const KivFigures& kiv) {
    const double mib = double(size) / (1024.0 * 1024.0);
    std::printf("baseline: socat -u over loopback        %8.1f MiB/s  (%.2f s)\n", mib / socat,
                socat);
    std::printf("Kiv: Send... to the receiver's file     %8.1f MiB/s  (%.2f s, %lld bytes, %s)\n",
                mib / kiv.seconds, kiv.seconds, static_cast<long long>(kiv.bytes),
                qPrintable(kiv.outcome));
    std::printf("  Kiv / socat                           %8.2f\n", socat / kiv.seconds);
    std::printf("  user-interface thread, worst lateness of a 10 ms timer: sender %.1f ms, "
                "receiver %.1f ms\n",
                double(kiv.senderLateUs) / 1000.0, double(kiv.receiverLateUs) / 1000.0);
    std::printf(
        "  memory: sender idle %lld KiB, peak %lld KiB; receiver idle %lld KiB, "
        "peak %lld KiB\n",
        static_cast<long long>(kiv.senderIdleKiB), static_cast<long long>(kiv.senderPeakKiB),
        static_cast<long long>(kiv.receiverIdleKiB), static_cast<long long>(kiv.receiverPeakKiB));
    QList<qint64> keys = kiv.keyMicroseconds;
    std::sort(keys.begin(), keys.end());
    std::printf("  chat during the transfer: %lld keys, key to the peer's window p50 %lld us, "
                "max %lld us\n",
                static_cast<long long>(keys.size()), static_cast<long long>(Percentile(keys, 0.5)),
                static_cast<long long>(keys.isEmpty() ? 0 : keys.last()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CMessageBox::SetAnswerer([](const CMessageBox::Request& request) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    });
    if (argc == 4 && qstrcmp(argv[1], "--receiver") == 0)
        return runReceiver(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const qint64 size = mib * 1024 * 1024;
    QTemporaryDir work(QDir::current().filePath(QStringLiteral("bench-transfer-XXXXXX")));
    const QString source = work.filePath(QStringLiteral("source.bin"));
    const QString downloads = work.filePath(QStringLiteral("downloads"));
    QDir().mkpath(downloads);
    std::printf("file transfer, %lld MiB, in %s\n", static_cast<long long>(mib),
                qPrintable(work.path()));
    if (!makeSource(source, size)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 1;
    }
    ::sync(); // the copies' settings stores must not wait behind the source's writes
    const KivFigures kiv = runKiv(source, downloads, argv[0]);
    const bool same = QFileInfo(downloads + QStringLiteral("/source.bin")).size() == size;
    QFile::remove(downloads + QStringLiteral("/source.bin"));
    ::sync();
    const double socat = socatSeconds(source, downloads + QStringLiteral("/socat.bin"));
    if (socat < 0) {
        std::fprintf(stderr, "socat did not copy the file (is it installed? is port 7201 free?)\n");
        return 1;
    }
    printFigures(size, socat, kiv);
    std::printf("  received file complete: %s\n", same ? "yes" : "no");
    return 0;
}
