#pragma once

#include "EventRecorder.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

// The descriptor of this process's TCP connection from `localPort` to `peerPort`, found among
// its open files, so that a test can ask the system about Kiv's end of a connection; -1 if none.
inline int descriptorOfConnection(quint16 localPort, quint16 peerPort) {
    const QStringList entries =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const int fd = entry.toInt();
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == localPort &&
            ntohs(peer.sin_port) == peerPort)
            return fd;
    }
    return -1;
}

// A real loopback connection between a Kiv socket (accepted by a manager's listening socket) and
// a plain QTcpSocket that plays the peer, byte by byte as a test needs.
struct ConnectedPair {
    EventRecorder window;
    std::unique_ptr<CSocketManager> manager;
    SocketId listener = kNoSocket;
    SocketId kiv = kNoSocket;
    QTcpSocket peer;

    explicit ConnectedPair(const QString& bindAddress = QStringLiteral("127.0.0.1")) {
        CNetworkSettings settings;
        settings.bindAddress = QHostAddress(bindAddress);
        settings.firstProbePort = settings.lastProbePort = 0; // any free port will do here
        manager = std::make_unique<CSocketManager>(&window, nullptr, settings);
        listener = manager->CreateSocket(kSocketListening, 0);
    }

    bool connect() {
        if (listener == kNoSocket)
            return false;
        peer.connectToHost(manager->bindAddress(), port());
        if (!peer.waitForConnected(5000))
            return false;
        kiv = waitForAccepted(1);
        return manager->IsOpen(kiv);
    }

    CManagedSocket* socket() const { return manager->socket(kiv); }
    quint16 port() const { return manager->socket(listener)->localPort(); }

    // Waits until the listener has accepted `count` connections in all; the last one's id.
    SocketId waitForAccepted(int count) {
        if (!window.waitFor(ORV_SM_ACCEPTED, -1, 5000, count))
            return kNoSocket;
        return static_cast<SocketId>(window.last(ORV_SM_ACCEPTED)->socket);
    }
    int kivDescriptor() const { return descriptorOfConnection(peer.peerPort(), peer.localPort()); }

    void peerSend(const QByteArray& bytes) {
        peer.write(bytes);
        peer.flush();
        peer.waitForBytesWritten(5000);
    }

    // Sends `bytes` from the peer once the test is blocked in a wait, after `ms` milliseconds.
    void peerSendLater(const QByteArray& bytes, int ms = 20) {
        QTimer::singleShot(ms, &peer, [this, bytes] { peerSend(bytes); });
    }
};
