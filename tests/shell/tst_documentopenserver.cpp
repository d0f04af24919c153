#include "shell/CDocumentOpenServer.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Documents opened later are handed to the running copy.
class DocumentOpenServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handsThePathToTheRunningCopy() {
        QTemporaryDir folder;
        const QString name = CDocumentOpenServer::serverName(folder.path());
        QVERIFY(!CDocumentOpenServer::handOver(name, QStringLiteral("/tmp/a.kiv"))); // none runs
        QStringList opened;
        CDocumentOpenServer server(name, [&opened](const QString& path) { opened.append(path); });
        QVERIFY(server.isListening());
        // The handing-over copy is another process; a thread stands in for it here.
        bool handed = false;
        std::unique_ptr<QThread> other(QThread::create([&] {
            handed = CDocumentOpenServer::handOver(name, QStringLiteral("/home/ann/notes é.kiv"));
        }));
        other->start();
        QTRY_COMPARE(opened, QStringList{QStringLiteral("/home/ann/notes é.kiv")});
        QVERIFY(other->wait(5000));
        QVERIFY(handed);
    }

    void copiesWithOtherSettingsDoNotMeet() {
        QTemporaryDir one;
        QTemporaryDir two;
        QVERIFY(CDocumentOpenServer::serverName(one.path()) !=
                CDocumentOpenServer::serverName(two.path()));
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
};

QTEST_GUILESS_MAIN(DocumentOpenServerTest)
#include "tst_documentopenserver.moc"
