#pragma once

#include "EventRecorder.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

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
        peer.connectToHost(manager->bindAddress(), manager->socket(listener)->localPort());
        if (!peer.waitForConnected(5000) || !window.waitFor(ORV_SM_ACCEPTED))
            return false;
        kiv = static_cast<SocketId>(window.first(ORV_SM_ACCEPTED)->socket);
        return manager->IsOpen(kiv);
    }

    CManagedSocket* socket() const { return manager->socket(kiv); }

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
