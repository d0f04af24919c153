#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A peer on a plain blocking socket, outside any event loop: it reads only when a test tells it
// to, so that it can stop reading altogether, and it can end its connection with a reset.
class RawPeer {
public:
    // Connects to `address`:`port`. A small `receiveBuffer` makes the connection fill up soon; a
    // large `sendBuffer` lets a send return before the other end has read.
    RawPeer(const QHostAddress& address, quint16 port, int receiveBuffer = 0, int sendBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (sendBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        remote.sin_addr.s_addr = htonl(address.toIPv4Address());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawPeer() {
        if (fd >= 0)
            ::close(fd);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return fd >= 0; }

    bool send(const QByteArray& bytes) {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // Reads until `count` bytes have come, the stream ends or the deadline passes. *ended tells
    // whether the stream ended (by a close or a reset).
    QByteArray read(qsizetype count, int timeoutMs, bool* ended = nullptr) {
        const QDeadlineTimer deadline(timeoutMs);
        QByteArray bytes;
        char chunk[64 * 1024];
        bool end = false;
        while (bytes.size() < count && !end && !deadline.hasExpired()) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, int(deadline.remainingTime())) <= 0)
                continue;
            const ssize_t n = ::recv(
                fd, chunk,
                size_t(std::min<qsizetype>(count - bytes.size(), qsizetype(sizeof chunk))), 0);
            if (n > 0)
                bytes.append(chunk, n);
            else
                end = true;
        }
        if (ended)
            *ended = end;
        return bytes;
    }

    // Closes: what was sent still arrives, then the end of the stream. With `reset`, closes at
    // once with a reset instead, as a peer that crashed or gave up does.
    void close(bool reset = false) {
        if (reset) {
            const linger resetOnClose{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
        }
        ::close(fd);
        fd = -1;
    }

    quint16 localPort() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        return ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0
                   ? ntohs(local.sin_port)
                   : 0;
    }

private:
    int fd = -1;
};
