#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

// The real program as a process of its own in a test, with its own address, settings folder and
// runtime folder, on the offscreen platform. The test defines KIV_PROGRAM as the program's path.
namespace KivProcess {

inline QProcessEnvironment environment(const QString& address, const QString& configFolder,
                                       const QString& runtimeFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_BIND_ADDRESS"), address);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

inline void start(QProcess& copy, const QProcessEnvironment& env, const QStringList& arguments,
                  QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(channels);
    // Should the test itself die, its copies go with it.
    copy.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    copy.start(QStringLiteral(KIV_PROGRAM), arguments);
}

// The document sockets (and their lock files) that copies of Kiv meet at, in a runtime folder.
// The document sockets in the folder; the lock file that starting copies take turns with, which
// exists for a moment beside the socket, is not one of them.
inline QStringList documentSockets(const QString& runtimeFolder) {
    const QRegularExpression socket(QStringLiteral("^kiv-[^.]*$"));
    return QDir(runtimeFolder)
        .entryList({QStringLiteral("kiv-*")}, QDir::System | QDir::Files)
        .filter(socket);
}

// Waits until the copy's document socket shows in the runtime folder: Kiv makes it once its
// window is up and port 7001 listens. False when the copy ends or the deadline passes first.
inline bool waitUntilServing(QProcess& copy, const QString& runtimeFolder, int deadlineMs) {
    QFileSystemWatcher watcher({runtimeFolder});
    QEventLoop loop;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QObject::connect(&copy, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(deadlineMs);
    while (documentSockets(runtimeFolder).isEmpty()) {
        if (copy.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        loop.exec();
    }
    return true;
}

// Only to a copy that runs: the process id of one that ended is 0, which would signal the whole
// process group, the test included.
inline bool sendSignal(QProcess& copy, int signalNumber) {
    return copy.state() == QProcess::Running && copy.processId() > 0 &&
           ::kill(pid_t(copy.processId()), signalNumber) == 0;
}

} // namespace KivProcess
