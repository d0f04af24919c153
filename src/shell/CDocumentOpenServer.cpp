#include "shell/CDocumentOpenServer.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

// A path handed over is one line of UTF-8; anything longer than a path can be is refused.
constexpr qint64 kLongestPath = 4096;
constexpr int kHandOverTimeoutMs = 2000;

} // namespace

QString CDocumentOpenServer::serverName(const QString& settingsFolder) {
    const QByteArray folderHash =
        QCryptographicHash::hash(settingsFolder.toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("kiv-%1-%2").arg(::getuid()).arg(QString::fromLatin1(folderHash));
}

bool CDocumentOpenServer::handOver(const QString& name, const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;
    // The running copy closes the connection once it has the name.
    socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

CDocumentOpenServer::CDocumentOpenServer(const QString& name, OpenDocument open, QObject* parent)
    : QObject(parent), server(new QLocalServer(this)), openDocument(std::move(open)) {
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A copy that ended without cleaning up leaves its socket file behind.
        QLocalServer::removeServer(name);
        server->listen(name);
    }
    connect(server, &QLocalServer::newConnection, this, &CDocumentOpenServer::onNewConnection);
}

CDocumentOpenServer::~CDocumentOpenServer() = default;

bool CDocumentOpenServer::isListening() const {
    return server->isListening();
}

void CDocumentOpenServer::onNewConnection() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestPath)
                    socket->abort(); // not a path
                return;
            }
            const QString path = QString::fromUtf8(socket->readLine(kLongestPath)).trimmed();
            socket->disconnectFromServer();
            if (!path.isEmpty())
                openDocument(path);
        });
    }
}
