#include "KivProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kDeadlineMs = 30000;

using KivProcess::sendSignal;

QStringList kivSocketsIn(const QString& folder) {
    return KivProcess::documentSockets(folder);
}

bool listensOn(const QString& address) {
    QTcpSocket probe;
    probe.connectToHost(address, 7001);
    return probe.waitForConnected(1000);
}

ino_t inodeOf(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

bool portIsFree(const QString& address) {
    QTcpServer server;
    return server.listen(QHostAddress(address), 7001);
}

} // namespace

// The real program, each copy a process of its own with its own address: what it does with its
// command line, how a signal ends it, and the socket that later documents reach it through.
class KivProcessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(config.isValid() && runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup() {
        for (const auto& copy : copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished(kDeadlineMs);
            }
        }
        copies.clear();
        // The next test starts with empty folders.
        QDir(config.path()).removeRecursively();
        QDir(runtime.path()).removeRecursively();
        QDir().mkpath(config.path());
        QDir().mkpath(runtime.path());
    }

    void commandLineIsAnsweredOnTheTerminal_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay"); // else no window system can be reached
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");    // the start of standard output
        QTest::addColumn<QString>("complaint"); // a part of standard error

        const QString usage = QStringLiteral("Usage: kiv [options] [file]\n");
        const QString version = QStringLiteral("Kiv " KIV_EXPECTED_VERSION "\n");
        QTest::newRow("--help without a display")
            << QStringList{"--help"} << false << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{"-h"} << true << 0 << usage << QString();
        QTest::newRow("--version without a display")
            << QStringList{"--version"} << false << 0 << version << QString();
        QTest::newRow("-v") << QStringList{"-v"} << true << 0 << version << QString();
        QTest::newRow("Qt's own option before --version")
            << QStringList{"-platform", "offscreen", "--version"} << true << 0 << version
            << QString();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << QString()
                                        << QStringLiteral("kiv: Unknown option 'bogus'.");
        QTest::newRow("two files") << QStringList{"a.kiv", "b.kiv"} << true << 2 << QString()
                                   << QStringLiteral("one file at a time");
    }

    void commandLineIsAnsweredOnTheTerminal() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, complaint);
        QProcessEnvironment env = environment(QStringLiteral("127.0.0.111"));
        if (!withDisplay) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        QProcess& copy = start(env, arguments, QProcess::SeparateChannels);
        QVERIFY(copy.waitForFinished(kDeadlineMs));
        const QString out = QString::fromLocal8Bit(copy.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(copy.readAllStandardError());
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), exitCode);
        QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
        QVERIFY2(complaint.isEmpty() || err.contains(complaint), qPrintable(err));
        // Nothing was started: no settings store, no document socket.
        QVERIFY(!QFile::exists(config.filePath(QStringLiteral("kiv"))));
        QCOMPARE(kivSocketsIn(runtime.path()), QStringList());
    }

    void signalEndsKivAsExitDoes_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("withDocument");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, started with a document") << int(SIGTERM) << true;
    }

    void signalEndsKivAsExitDoes() {
        QFETCH(int, signalNumber);
        QFETCH(bool, withDocument);
        const QString address = QStringLiteral("127.0.0.112");
        QStringList arguments;
        if (withDocument)
            arguments << writeDocument(QStringLiteral("notes.kiv"));
        QProcess& copy = start(environment(address), arguments);
        QVERIFY(waitUntilServing(copy));
        QVERIFY(listensOn(address));
        QVERIFY(QFile::exists(config.filePath(QStringLiteral("kiv/settings.db-wal"))));

        QVERIFY(sendSignal(copy, signalNumber));
        QVERIFY(copy.waitForFinished(kDeadlineMs));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        // The document socket went with it, and the settings store was closed: closing the last
        // connection folds SQLite's log back into the file and removes it.
        QCOMPARE(kivSocketsIn(runtime.path()), QStringList());
        QVERIFY(!QFile::exists(config.filePath(QStringLiteral("kiv/settings.db-wal"))));
        QVERIFY(!QFile::exists(config.filePath(QStringLiteral("kiv/settings.db-shm"))));
        QVERIFY(portIsFree(address));
    }

    // Qt Multimedia waits for the first sound: a copy that has played none has not loaded it.
    void startsWithoutQtMultimedia() {
        QProcess& copy = start(environment(QStringLiteral("127.0.0.112")), {});
        QVERIFY(waitUntilServing(copy));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(copy.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets.so"));
        QVERIFY(!mapped.contains("libQt6Multimedia.so"));
    }

    // Two copies share a settings folder: the second leaves the first one's document socket
    // alone, so files opened later keep going to the first copy, also after the second ends.
    void secondCopyLeavesTheSocketOfTheFirst() {
        QProcess& first = start(environment(QStringLiteral("127.0.0.113")), {});
        QVERIFY(waitUntilServing(first));
        const QStringList sockets = kivSocketsIn(runtime.path());
        QCOMPARE(sockets.size(), 1);
        const QString socket = runtime.filePath(sockets.first());
        const ino_t firstSocket = inodeOf(socket);
        QProcess& second = start(environment(QStringLiteral("127.0.0.114")), {});
        QTRY_VERIFY_WITH_TIMEOUT(listensOn(QStringLiteral("127.0.0.114")), kDeadlineMs);

        QVERIFY(handsOver(writeDocument(QStringLiteral("a.kiv"))));
        QVERIFY(sendSignal(second, SIGTERM));
        QVERIFY(second.waitForFinished(kDeadlineMs));
        QCOMPARE(second.exitCode(), 0);
        // Still the first copy's socket, and it still answers.
        QCOMPARE(inodeOf(socket), firstSocket);
        QVERIFY(handsOver(writeDocument(QStringLiteral("b.kiv"))));
        QCOMPARE(first.state(), QProcess::Running);
    }

private:
    QProcessEnvironment environment(const QString& address) const {
        return KivProcess::environment(address, config.path(), runtime.path());
    }

    QProcess& start(const QProcessEnvironment& env, const QStringList& arguments,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
        copies.push_back(std::make_unique<QProcess>());
        KivProcess::start(*copies.back(), env, arguments, channels);
        return *copies.back();
    }

    QString writeDocument(const QString& name) const {
        const QString path = documents.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("Some text.\n");
        return path;
    }

    bool waitUntilServing(QProcess& copy) {
        return KivProcess::waitUntilServing(copy, runtime.path(), kDeadlineMs);
    }

    // Starts `kiv file` as a user opening a document would; true when it handed the file to
    // the running copy and ended at once.
    bool handsOver(const QString& file) {
        QProcess& later = start(environment(QStringLiteral("127.0.0.115")), {file});
        return later.waitForFinished(kDeadlineMs) && later.exitStatus() == QProcess::NormalExit &&
               later.exitCode() == 0;
    }

    QTemporaryDir config;
    QTemporaryDir runtime;
    QTemporaryDir documents;
    std::vector<std::unique_ptr<QProcess>> copies;
};

QTEST_GUILESS_MAIN(KivProcessTest)
#include "tst_kivprocess.moc"
