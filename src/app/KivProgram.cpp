#include "app/KivProgram.h"

#include "app/CKivApp.h"
#include "frame/CMainFrame.h"
#include "settings/CSettingsStore.h"
#include "shell/CCommandLine.h"
#include "shell/CDocumentOpenServer.h"
#include "shell/CTerminationSignals.h"
#include "sound/CWavSoundPlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QThread>

#include <memory>
#include <thread>

namespace {

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int runKiv(int argc, char* argv[], const StartedHook& started) {
    // Help and the version are answered before any window system is touched, so that they work
    // on a terminal without a display too.
    const CCommandLine early(argumentsOf(argc, argv));
    if (early.request() == CCommandLine::Request::ShowHelp ||
        early.request() == CCommandLine::Request::ShowVersion)
        return early.answer();

    // The settings store opens (on a first run: is made) on a worker while the application
    // object starts, when the command line is surely one to run: a mistake makes no store.
    // The store is the main thread's once the worker has ended.
    const QString settingsPath = CSettingsStore::defaultDatabasePath();
    std::unique_ptr<CSettingsStore> settings;
    std::thread opening;
    if (early.request() == CCommandLine::Request::Run)
        opening = std::thread([&settings, &settingsPath] {
            settings = std::make_unique<CSettingsStore>(settingsPath);
        });
    const auto openingEnded = qScopeGuard([&opening] {
        if (opening.joinable())
            opening.join();
    });

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kiv"));
    // Qt reads the system's font list the first time any text is measured, a few milliseconds
    // that would stop the main window's construction; a worker reads it meanwhile. (Qt's font
    // database may be used from any thread.) Joined before the application object goes.
    const std::unique_ptr<QThread, void (*)(QThread*)> fontList(
        QThread::create([] { QFontDatabase::families(); }), [](QThread* thread) {
            thread->wait();
            delete thread;
        });
    fontList->setObjectName(QStringLiteral("fontList"));
    fontList->start();
    // The application object has taken out Qt's own options; what is left is Kiv's.
    const CCommandLine commandLine(QApplication::arguments());
    if (commandLine.request() != CCommandLine::Request::Run)
        return commandLine.answer();
    // From here on, Kiv leaves files behind when it ends: signals that end it must end it well.
    CTerminationSignals endSignals;

    const QString file = commandLine.file();
    const QString serverName =
        CDocumentOpenServer::serverName(QFileInfo(settingsPath).absolutePath());
    // A document opened while Kiv runs goes to the running copy.
    if (!file.isEmpty() &&
        CDocumentOpenServer::handOver(serverName, QFileInfo(file).absoluteFilePath()))
        return 0;

    if (opening.joinable())
        opening.join();
    if (!settings)
        settings = std::make_unique<CSettingsStore>(settingsPath);
    CWavSoundPlayer player;
    CKivApp kiv(*settings, player);
    QObject::connect(&endSignals, &CTerminationSignals::received, &kiv,
                     &CKivApp::endWithoutQuestions);
    if (!kiv.InitInstance(file.isEmpty() ? QStringList() : QStringList{file}))
        return kiv.isEndingWithoutQuestions() ? 0 : 1;
    CDocumentOpenServer documents(serverName, [&kiv](const QString& path) {
        if (kiv.OpenDocumentFile(path)) {
            kiv.mainFrame()->showNormal();
            kiv.mainFrame()->activateWindow();
        }
    });
    // Transfer windows are windows of their own; they do not keep Kiv running. (quit() would ask
    // every window to close first, and a running transfer's window takes that as Cancel.)
    QObject::connect(
        kiv.mainFrame(), &CMainFrame::frameClosed, qApp, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    if (started)
        started(kiv);
    // A signal taken while Kiv started (in a question's loop) already ended it.
    const int result = kiv.isEndingWithoutQuestions() ? 0 : QApplication::exec();
    kiv.ExitInstance();
    return result;
}
