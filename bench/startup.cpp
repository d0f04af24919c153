// How long Kiv takes from process start until its main window is shown and port 7001 listens,
// and its peak memory, next to a minimal Qt Widgets program with an MDI area, a menu bar, a
// toolbar and a status bar, measured in the same run. Each figure comes from a fresh child
// process (this program run again with a mode argument); the figures are printed, never judged.
//
//   bench_startup [runs]     (default 5; uses the offscreen platform unless QT_QPA_PLATFORM is set)

#include "app/CKivApp.h"
#include "frame/CMainFrame.h"
#include "settings/CSettingsStore.h"
#include "sound/CSoundPlayer.h"
#include "widgets/CMessageBox.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class SilentPlayer : public CSoundPlayer {
public:
    void play(const QString&) override {}
};

// Seconds since this process started, from the kernel's record of its start time.
double secondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    stat.open(QIODevice::ReadOnly);
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startTicks / sysconf(_SC_CLK_TCK);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void waitUntilExposed(QWidget& window) {
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

int runKiv(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    CSettingsStore store(folder.filePath(QStringLiteral("settings.db")));
    SilentPlayer player;
    CNetworkSettings network;
    network.bindAddress = QHostAddress(QStringLiteral("127.0.0.98"));
    CKivApp kiv(store, player, network);
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Cancel; });
    if (!kiv.InitInstance({}))
        return 1;
    waitUntilExposed(*kiv.mainFrame());
    std::printf("%.4f %ld\n", secondsSinceProcessStart(), peakKilobytes());
    return 0;
}

int runBaseline(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    for (int i = 0; i < 12; ++i)
        file->addAction(QStringLiteral("Item %1").arg(i));
    QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar"));
    for (int i = 0; i < 14; ++i)
        bar->addAction(QStringLiteral("B%1").arg(i));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    area->addSubWindow(new QWidget)->show();
    window.show();
    waitUntilExposed(window);
    std::printf("%.4f %ld\n", secondsSinceProcessStart(), peakKilobytes());
    return 0;
}

struct Sample {
    double seconds = 0;
    long kilobytes = 0;
};

Sample measureChild(const QString& self, const QString& mode) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(self, {mode});
    child.waitForFinished(60000);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toLong()};
}

void report(const char* what, QList<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    const Sample median = samples.value(samples.size() / 2);
    long peak = 0;
    for (const Sample& s : samples)
        peak = std::max(peak, s.kilobytes);
    std::printf("%-44s start to shown %7.1f ms (median of %d)   peak memory %6.1f MiB\n", what,
                median.seconds * 1000.0, int(samples.size()), double(peak) / 1024.0);
}

} // namespace

int main(int argc, char* argv[]) {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--kiv"))
        return runKiv(argc, argv);
    if (mode == QLatin1String("--baseline"))
        return runBaseline(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString self = QString::fromLocal8Bit(argv[0]);
    QList<Sample> kiv;
    QList<Sample> baseline;
    for (int i = 0; i < runs; ++i) {
        baseline.append(measureChild(self, QStringLiteral("--baseline")));
        kiv.append(measureChild(self, QStringLiteral("--kiv")));
    }
    report("baseline: Qt MDI window, menus, toolbar", baseline);
    report("Kiv: main window shown, port 7001 listening", kiv);
    return 0;
}
