#include "shell/CDocumentOpenServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Hands `path` over from another thread, standing in for the copy started later (another
// process in real life), while this thread's events (the receiving server's) go on; returns
// whether the hand-over reported success.
bool handOverFromElsewhere(const QString& name, const QString& path) {
    bool handed = false;
    std::unique_ptr<QThread> other(
        QThread::create([&] { handed = CDocumentOpenServer::handOver(name, path); }));
    QEventLoop untilDone;
    QObject::connect(other.get(), &QThread::finished, &untilDone, &QEventLoop::quit);
    QTimer::singleShot(20000, &untilDone, &QEventLoop::quit);
    other->start();
    untilDone.exec();
    other->wait();
    return handed;
}

// What a copy of Kiv killed while it listened leaves behind: a socket file nobody listens on.
bool leaveDeadSocket(const QString& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (descriptor < 0 || size_t(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    const bool bound =
        ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound && QFileInfo::exists(path);
}

// Sets XDG_RUNTIME_DIR (or unsets it for a null value) until the guard goes.
auto runtimeFolder(const QByteArray& value) {
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    if (value.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", value);
    return qScopeGuard([before, wasSet] {
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", before);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });
}

} // namespace

// Documents opened later are handed to the running copy, and only a socket nobody answers on
// is ever taken.
class DocumentOpenServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(runtime.isValid());
        restoreRuntime =
            std::make_unique<RuntimeGuard>(runtimeFolder(runtime.path().toLocal8Bit()));
    }
    void cleanup() { restoreRuntime.reset(); }

    void handsThePathToTheRunningCopy() {
        QTemporaryDir folder;
        const QString name = CDocumentOpenServer::serverName(folder.path());
        QVERIFY(!CDocumentOpenServer::handOver(name, QStringLiteral("/tmp/a.kiv"))); // none runs
        QStringList opened;
        {
            CDocumentOpenServer server(name,
                                       [&opened](const QString& path) { opened.append(path); });
            QVERIFY(server.isListening());
            QVERIFY(handOverFromElsewhere(name, QStringLiteral("/home/ann/notes é.kiv")));
            QCOMPARE(opened, QStringList{QStringLiteral("/home/ann/notes é.kiv")});
        }
        // The copy that ends takes its socket with it.
        QVERIFY(!QFileInfo::exists(name));
        QVERIFY(!QFileInfo::exists(name + QStringLiteral(".lock")));
        QVERIFY(!CDocumentOpenServer::handOver(name, QStringLiteral("/tmp/a.kiv")));
    }

    void copiesWithOtherSettingsDoNotMeet() {
        QTemporaryDir one;
        QTemporaryDir two;
        QVERIFY(CDocumentOpenServer::serverName(one.path()) !=
                CDocumentOpenServer::serverName(two.path()));
    }

    // A second copy sharing the settings folder leaves the first one's socket alone: files go to
    // the first copy, before and after the second one ends.
    void secondCopyLeavesTheSocketOfTheFirst() {
        QTemporaryDir folder;
        const QString name = CDocumentOpenServer::serverName(folder.path());
        QStringList first;
        QStringList second;
        CDocumentOpenServer running(name, [&first](const QString& path) { first.append(path); });
        QVERIFY(running.isListening());
        {
            CDocumentOpenServer later(name,
                                      [&second](const QString& path) { second.append(path); });
            QVERIFY(!later.isListening());
            QVERIFY(handOverFromElsewhere(name, QStringLiteral("/a.kiv")));
        }
        QVERIFY(handOverFromElsewhere(name, QStringLiteral("/b.kiv")));
        QCOMPARE(first, QStringList({QStringLiteral("/a.kiv"), QStringLiteral("/b.kiv")}));
        QCOMPARE(second, QStringList());
    }

    void leftoverNobodyAnswersOnIsTaken_data() {
        QTest::addColumn<bool>("deadSocket"); // else a plain file has the socket's name
        QTest::newRow("socket of a copy that was killed") << true;
        QTest::newRow("plain file") << false;
    }

    void leftoverNobodyAnswersOnIsTaken() {
        QFETCH(bool, deadSocket);
        QTemporaryDir folder;
        const QString name = CDocumentOpenServer::serverName(folder.path());
        if (deadSocket) {
            QVERIFY(leaveDeadSocket(name));
        } else {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList opened;
        CDocumentOpenServer server(name, [&opened](const QString& path) { opened.append(path); });
        QVERIFY(server.isListening());
        QVERIFY(handOverFromElsewhere(name, QStringLiteral("/c.kiv")));
        QCOMPARE(opened, QStringList{QStringLiteral("/c.kiv")});
    }

    void socketLivesInTheRuntimeFolder_data() {
        QTest::addColumn<QString>("runtimeFolder"); // "<test>" for a folder of the test's own
        QTest::addColumn<bool>("used");
        QTest::newRow("set") << QStringLiteral("<test>") << true;
        QTest::newRow("unset") << QString() << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent/kiv-runtime") << false;
        QTest::newRow("relative") << QStringLiteral("runtime") << false;
    }

    void socketLivesInTheRuntimeFolder() {
        QFETCH(QString, runtimeFolder);
        QFETCH(bool, used);
        QTemporaryDir own;
        const QString folder =
            runtimeFolder == QLatin1String("<test>") ? own.path() : runtimeFolder;
        const auto restore = ::runtimeFolder(folder.isNull() ? QByteArray() : folder.toLocal8Bit());
        const QString name =
            CDocumentOpenServer::serverName(QStringLiteral("/home/ann/.config/kiv"));
        QCOMPARE(QFileInfo(name).absolutePath(),
                 QDir::cleanPath(used ? own.path() : QDir::tempPath()));
        QVERIFY(QFileInfo(name).fileName().startsWith(QStringLiteral("kiv-%1-").arg(::getuid())));
    }

    void garbageIsDroppedUnread() {
        QTemporaryDir folder;
        const QString name = CDocumentOpenServer::serverName(folder.path());
        int opened = 0;
        CDocumentOpenServer server(name, [&opened](const QString&) { ++opened; });
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(2000));
        socket.write(QByteArray(64 * 1024, 'x')); // no line end, longer than any path
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(opened, 0);
    }

private:
    using RuntimeGuard = decltype(runtimeFolder(QByteArray()));
    QTemporaryDir runtime;
    std::unique_ptr<RuntimeGuard> restoreRuntime;
};

QTEST_GUILESS_MAIN(DocumentOpenServerTest)
#include "tst_documentopenserver.moc"
