#pragma once

// A connected pair of plain blocking TCP sockets on loopback, Nagle's algorithm off on both: what
// the chat benchmarks' baselines write and read on.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

inline bool ConnectedLoopbackPair(int& a, int& b) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool listening =
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    a = listening ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
    b = a >= 0 && ::connect(a, reinterpret_cast<sockaddr*>(&address), length) == 0
            ? ::accept(listener, nullptr, nullptr)
            : -1;
    ::close(listener);
    if (b < 0)
        return false;
    const int on = 1;
    ::setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}
