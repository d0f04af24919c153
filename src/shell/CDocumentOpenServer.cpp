#include "shell/CDocumentOpenServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {

// A path handed over is one line of UTF-8; anything longer than a path can be is refused.
constexpr qint64 kLongestPath = 4096;
constexpr int kHandOverTimeoutMs = 2000;
// How long a starting copy waits for another one that is taking the socket at the same moment.
constexpr int kTakeOverTimeoutMs = 5000;
// A running copy answers at once: the system accepts the connection even while it is busy.
constexpr int kAnswerTimeoutMs = 1000;

// The user's runtime folder when it names one that is the user's own; otherwise the temporary
// folder.
QString socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo folder(runtime);
    if (!runtime.isEmpty() && folder.isAbsolute() && folder.isDir() && folder.isWritable() &&
        folder.ownerId() == ::getuid())
        return runtime;
    return QDir::tempPath();
}

bool somebodyAnswers(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool answered = probe.waitForConnected(kAnswerTimeoutMs);
    probe.abort();
    return answered;
}

} // namespace

QString CDocumentOpenServer::serverName(const QString& settingsFolder) {
    const QByteArray folderHash =
        QCryptographicHash::hash(settingsFolder.toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(socketFolder())
        .filePath(QStringLiteral("kiv-%1-%2").arg(::getuid()).arg(QString::fromLatin1(folderHash)));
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
    // Copies that start together take turns, so that they never both find the socket free.
    QLockFile turn(name + QStringLiteral(".lock"));
    if (!turn.tryLock(kTakeOverTimeoutMs) || somebodyAnswers(name))
        return;
    // Nobody answers: what has the name is the socket of a copy that ended without removing it.
    // (Listening with access options would even replace a live socket, so the check comes
    // first.)
    QLocalServer::removeServer(name);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(name))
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
