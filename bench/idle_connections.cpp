// What an idle copy of Kiv costs: 10 open connections with nothing to say and one connection
// waiting 30 seconds for a tag that never comes (its peer sent a few bytes without it).
// The baseline is the same 10 connections held by Qt's own QTcpSocket, idle in an event loop for
// the same time. Both are measured in this run; the figures are printed, never judged.
//
//   bench_idle_connections [seconds]     (default 30)

#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kIdleConnections = 10;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wall = 0;
    double cpu = 0;
};

template <typename Work> Figures measure(Work work) {
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    work();
    return {double(clock.nsecsElapsed()) / 1e9, cpuSeconds() - cpuBefore};
}

void waitForConnections(QTcpServer& server, int count,
                        std::vector<std::unique_ptr<QTcpSocket>>& accepted) {
    while (int(accepted.size()) < count) {
        if (!server.hasPendingConnections())
            server.waitForNewConnection(5000);
        while (QTcpSocket* s = server.nextPendingConnection())
            accepted.emplace_back(s);
    }
}

Figures baseline(int seconds) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    for (int i = 0; i < kIdleConnections; ++i) {
        callers.push_back(std::make_unique<QTcpSocket>());
        callers.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        callers.back()->waitForConnected(5000);
    }
    waitForConnections(server, kIdleConnections, accepted);
    return measure([&] {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

Figures kiv(int seconds) {
    QObject window;
    CNetworkSettings network;
    network.bindAddress = QHostAddress::LocalHost;
    network.firstProbePort = network.lastProbePort = 0;
    CSocketManager manager(&window, nullptr, network);
    const SocketId listener = manager.CreateSocket(kSocketListening, 0);
    const quint16 port = manager.socket(listener)->localPort();

    // One call at a time, each accepted before the next: Kiv listens with a short backlog.
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i <= kIdleConnections; ++i) {
        const int before = manager.socketCount();
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, port);
        while (manager.socketCount() == before ||
               peers.back()->state() != QAbstractSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    // The first connection is the one that waits for its tag.
    SocketId waiting = kNoSocket;
    for (SocketId id = listener + 1; waiting == kNoSocket; ++id) {
        if (manager.IsOpen(id) && manager.socket(id)->kind() == kSocketConnection)
            waiting = id;
    }
    peers.front()->write("no tag in here");
    peers.front()->flush();
    return measure([&] { manager.WaitForTag(waiting, "KHIAM", std::chrono::seconds(seconds)); });
}

void print(const char* what, const Figures& f) {
    std::printf("%-46s wall %7.2f s   cpu %7.3f s   (%.3f%% of one core)\n", what, f.wall, f.cpu,
                100.0 * f.cpu / f.wall);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    std::printf("%d idle connections, %d s each run\n", kIdleConnections, seconds);
    const Figures base = baseline(seconds);
    const Figures ours = kiv(seconds);
    print("baseline: QTcpSocket connections, idle loop", base);
    print("Kiv: connections + one tag wait in progress", ours);
    return 0;
}
