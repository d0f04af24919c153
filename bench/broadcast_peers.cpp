// One keystroke to many peers: copy A of Kiv places calls to small answering peers on
// 127.0.0.2, 127.0.0.3, ... (each its own address, so that no limit per address applies), then
// real key events are typed into its Local Broadcast Window; for each, the time until every peer
// has read the whole message. The peers run on a thread of their own, on plain sockets and
// poll(), and read the stream with Kiv's chat reader. The baseline, in the same run: the same
// message written by a plain loop to every peer's connection, timed the same way. The figures are
// printed, never judged.
//
//   bench_broadcast_peers [peers] [keystrokes]   (default 200 and 200; needs 127.0.0.2 onwards)

#include "ChatCopies.h"
#include "LoopbackPair.h"
#include "chat/CChatReader.h"
#include "chat/ChatMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray integer(qint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return bytes;
}

void writeAll(int descriptor, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            ::send(descriptor, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EAGAIN) {
            pollfd wait{descriptor, POLLOUT, 0};
            ::poll(&wait, 1, 1000);
            continue;
        }
        if (wrote <= 0)
            return;
        done += wrote;
    }
}

// The answering peers: each answers one call the way Kiv does (KHIAM, then KHKIV 1 after the
// caller's KRIAM, then KCMOS 0) and from then on reads chat messages, counting each KCTXT.
class Peers {
public:
    explicit Peers(int count) : peers(size_t(count)) {}
    ~Peers() {
        stopping = true;
        if (worker.joinable())
            worker.join();
        for (Peer& peer : peers) {
            if (peer.listener >= 0)
                ::close(peer.listener);
            if (peer.connection >= 0)
                ::close(peer.connection);
        }
    }

    bool listen() {
        for (size_t i = 0; i < peers.size(); ++i) {
            Peer& peer = peers[i];
            peer.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const int on = 1;
            ::setsockopt(peer.listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(7001);
            address.sin_addr.s_addr = htonl(0x7F000002u + quint32(i));
            if (::bind(peer.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(peer.listener, 4) != 0)
                return false;
        }
        worker = std::thread([this] { run(); });
        return true;
    }

    // Plain mode, for the baseline: each peer reads an already connected socket, nothing to
    // answer. Returns the other ends, for the writer.
    std::vector<int> connectPlain() {
        std::vector<int> writers;
        for (Peer& peer : peers) {
            int writer = -1;
            if (!ConnectedLoopbackPair(writer, peer.connection))
                return {};
            ::fcntl(peer.connection, F_SETFL, O_NONBLOCK);
            peer.answered = peer.joined = true;
            writers.push_back(writer);
        }
        worker = std::thread([this] { run(); });
        return writers;
    }

    static QString address(int i) { return QStringLiteral("127.0.0.%1").arg(2 + i); }

    int joined() const { return joinedCount.load(); }
    // How many peers have read at least `count` texts.
    int reached(int count) const {
        int n = 0;
        for (const Peer& peer : peers)
            n += peer.texts.load() >= count ? 1 : 0;
        return n;
    }

private:
    struct Peer {
        int listener = -1;
        int connection = -1;
        QByteArray inbound;
        bool answered = false;
        bool joined = false;
        CChatReader reader;
        std::atomic<int> texts{0};
    };

    void run() {
        std::vector<pollfd> waits;
        while (!stopping) {
            waits.clear();
            for (Peer& peer : peers)
                waits.push_back(
                    {peer.connection >= 0 ? peer.connection : peer.listener, POLLIN, 0});
            if (::poll(waits.data(), nfds_t(waits.size()), 100) <= 0)
                continue;
            for (size_t i = 0; i < peers.size(); ++i) {
                if (waits[i].revents != 0)
                    serve(peers[i]);
            }
        }
    }

    void serve(Peer& peer) {
        if (peer.connection < 0) {
            peer.connection = ::accept4(peer.listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (peer.connection >= 0) {
                const int on = 1;
                ::setsockopt(peer.connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                writeAll(peer.connection, QByteArray("KHIAM") + integer(4) + "Peer");
            }
            return;
        }
        char buffer[4096];
        const ssize_t got = ::read(peer.connection, buffer, sizeof buffer);
        if (got <= 0)
            return;
        peer.inbound.append(buffer, got);
        if (!peer.answered) {
            // KRIAM, the call kind, the caller's name.
            if (peer.inbound.size() < 13)
                return;
            const qsizetype nameLength = qFromLittleEndian<qint32>(peer.inbound.constData() + 9);
            if (peer.inbound.size() < 13 + nameLength)
                return;
            peer.inbound.remove(0, 13 + nameLength);
            peer.answered = true;
            writeAll(peer.connection, QByteArray("KHKIV") + integer(1));
            writeAll(peer.connection, QByteArray("KCMOS") + integer(0));
        }
        while (peer.reader.take(peer.inbound) == CChatReader::Status::Complete) {
            const ChatMessage& message = peer.reader.message();
            if (message.type == ChatMessage::Type::Kcmoa && !peer.joined) {
                peer.joined = true;
                ++joinedCount;
            } else if (message.type == ChatMessage::Type::Kctxt) {
                ++peer.texts;
            }
        }
    }

    std::vector<Peer> peers;
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::atomic<int> joinedCount{0};
};

void printFigures(const char* what, QList<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("%-52s %5lld  p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what,
                static_cast<long long>(nanoseconds.size()), Percentile(nanoseconds, 0.50) / 1e6,
                Percentile(nanoseconds, 0.99) / 1e6,
                nanoseconds.isEmpty() ? 0.0 : nanoseconds.last() / 1e6);
}

// Waits without the event loop (the baseline writes from this thread, and nothing else runs).
bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int peerCount = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 240) : 200;
    const int keystrokes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });

    Peers peers(peerCount);
    if (!peers.listen()) {
        std::fprintf(stderr, "the peers could not listen on 127.0.0.2 onwards, port 7001\n");
        return 1;
    }
    BenchCopy kiv(QStringLiteral("127.0.0.1"));
    if (!kiv.start()) {
        std::fprintf(stderr, "Kiv could not start on 127.0.0.1:7001\n");
        return 1;
    }
    kiv.app->OnCommand(32775); // Auto Tile off: the windows need no tiling for this
    QElapsedTimer setUp;
    setUp.start();
    for (int i = 0; i < peerCount; ++i)
        kiv.call(Peers::address(i));
    if (!RunUntil([&] { return peers.joined() == peerCount; }, 60000)) {
        std::fprintf(stderr, "only %d of %d peers were joined\n", peers.joined(), peerCount);
        return 1;
    }
    std::printf("%d calls placed and answered in %.0f ms\n", peerCount, setUp.nsecsElapsed() / 1e6);

    CKivView* local = kiv.localView();
    local->setFocus();
    QList<qint64> typed;
    QElapsedTimer clock;
    for (int i = 1; i <= keystrokes; ++i) {
        clock.start();
        QTest::keyClick(local, Qt::Key(Qt::Key_A + i % 26));
        if (!spinUntil([&] { return peers.reached(i) == peerCount; }))
            break;
        typed.append(clock.nsecsElapsed());
    }

    // The baseline: the same message written by a plain loop to as many connections.
    Peers plainPeers(peerCount);
    const std::vector<int> writers = plainPeers.connectPlain();
    const QByteArray message = ChatMessage::replace(0, 0, "a").encode();
    QList<qint64> plain;
    for (int i = 1; i <= keystrokes && !writers.empty(); ++i) {
        clock.start();
        for (int writer : writers)
            writeAll(writer, message);
        if (!spinUntil([&] { return plainPeers.reached(i) == peerCount; }))
            break;
        plain.append(clock.nsecsElapsed());
    }
    for (int writer : writers)
        ::close(writer);

    std::printf("one keystroke to %d peers, until every peer has read the whole message\n",
                peerCount);
    printFigures("baseline: plain loop of writes to every connection", plain);
    printFigures("Kiv: key event into the Local Broadcast Window", typed);
    return typed.size() == keystrokes ? 0 : 1;
}
