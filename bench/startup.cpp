// How long Kiv takes from process start until its main window and the splash are shown and
// painted and port 7001 listens, and its peak memory by then, next to a bare Qt Widgets MDI
// program (bench_startup_baseline, linked against Qt Widgets only) measured in the same run.
// Kiv runs as the program runs it (runKiv, src/app/KivProgram.cpp), twice over: on its first
// run, with an empty settings folder, and with the settings folder that an earlier run left. The
// three kinds of run take turns, each a fresh child process; the time is taken from just before
// the child is started to its report, so exec and dynamic linking count. The figures are
// printed, never judged.
//
//   bench_startup [runs]     (default 9; uses the offscreen platform unless QT_QPA_PLATFORM is set)

#include "StartupReport.h"

#include "app/CKivApp.h"
#include "app/KivProgram.h"
#include "frame/CMainFrame.h"
#include "frame/CSplashDialog.h"
#include "widgets/CMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The address the measured copies of Kiv listen on, away from any copy the user runs.
const QString kBindAddress = QStringLiteral("127.0.0.98");

// Kiv's own run (src/app/main.cpp) without a file, with the settings and runtime folders that
// the environment names; it reports once its windows are painted, then ends the ordinary way.
int runKivMeasured(char* program) {
    // A port that is taken ends the run instead of asking.
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Cancel; });
    int count = 1;
    char* arguments[] = {program, nullptr};
    return runKiv(count, arguments, [](CKivApp& kiv) {
        QList<QWidget*> windows{kiv.mainFrame()};
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<CSplashDialog*>(window))
                windows.append(window);
        }
        StartupReport::waitUntilExposed(windows);
        StartupReport::print();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

struct Sample {
    double milliseconds = 0;
    long kilobytes = 0;
};

// Starts `program` and returns the time from just before its start to its report.
Sample measure(const QString& program, const QStringList& arguments, const QString& configFolder,
               const QString& runtimeFolder) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("KIV_BIND_ADDRESS"), kBindAddress);
    child.setProcessEnvironment(env);
    const double start = StartupReport::monotonicMilliseconds();
    child.start(program, arguments);
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        // Its messages are shown only when it fails: the offscreen platform is chatty.
        std::fprintf(stderr, "%s did not come up:\n%s\n", qPrintable(program),
                     child.readAllStandardError().constData());
        std::exit(1);
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble() - start, figures.value(1).toLong()};
}

Sample median(QList<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.milliseconds < b.milliseconds; });
    Sample middle = samples.value(samples.size() / 2);
    middle.kilobytes = 0;
    for (const Sample& sample : samples)
        middle.kilobytes = std::max(middle.kilobytes, sample.kilobytes);
    return middle;
}

// The median of each run's time over the baseline's time in the same turn: the machine's load
// drifts, and a pair measured side by side drifts together.
double medianRatio(const QList<Sample>& samples, const QList<Sample>& baseline) {
    QList<double> ratios;
    for (int i = 0; i < samples.size(); ++i)
        ratios.append(samples[i].milliseconds / baseline[i].milliseconds);
    std::sort(ratios.begin(), ratios.end());
    return ratios.value(ratios.size() / 2);
}

void report(const char* what, const QList<Sample>& samples, const QList<Sample>& baseline) {
    const Sample figures = median(samples);
    const Sample base = median(baseline);
    std::printf("%-40s %7.1f ms", what, figures.milliseconds);
    if (&samples != &baseline)
        std::printf(" (%.2fx, by turn %.2fx)", figures.milliseconds / base.milliseconds,
                    medianRatio(samples, baseline));
    else
        std::printf("                        ");
    std::printf("   %6.1f MiB", double(figures.kilobytes) / 1024.0);
    if (&samples != &baseline)
        std::printf(" (%.2fx)", double(figures.kilobytes) / double(base.kilobytes));
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && argv[1] == QByteArrayLiteral("--kiv"))
        return runKivMeasured(argv[0]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString self = QString::fromLocal8Bit(argv[0]);
    const QString baselineProgram = QStringLiteral(KIV_BASELINE_PROGRAM);

    QTemporaryDir folders;
    const QString existing = folders.filePath(QStringLiteral("existing"));
    // The runtime folder is a memory file system on a desktop (/run/user/<uid>); /dev/shm is
    // one too.
    QTemporaryDir runtimeFolder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/kiv-bench-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/kiv-bench-XXXXXX"));
    const QString runtime = runtimeFolder.path();
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The settings folder of "existing settings" comes from one unmeasured run.
    measure(self, {QStringLiteral("--kiv")}, existing, runtime);

    QList<Sample> baseline;
    QList<Sample> firstRun;
    QList<Sample> laterRun;
    for (int i = 0; i < runs; ++i) {
        baseline.append(measure(baselineProgram, {}, existing, runtime));
        const QString fresh = folders.filePath(QStringLiteral("fresh-%1").arg(i));
        firstRun.append(measure(self, {QStringLiteral("--kiv")}, fresh, runtime));
        laterRun.append(measure(self, {QStringLiteral("--kiv")}, existing, runtime));
    }
    std::printf(
        "From process start to the windows painted and port 7001 listening: the median of "
        "%d runs,\nas a multiple of the baseline's median and (by turn) the median multiple "
        "of the baseline\nrun in the same turn; peak memory the highest of the runs.\n",
        runs);
    report("baseline: bare Qt MDI program", baseline, baseline);
    report("Kiv, first run (empty settings folder)", firstRun, baseline);
    report("Kiv, existing settings folder", laterRun, baseline);
    return 0;
}
