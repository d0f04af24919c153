#pragma once

#include "net/CSocketManager.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Connects to `address`:7001 from `from` and resets the connection at once, as a hostile peer
// does: the system completes the connection before Kiv has even accepted it.
inline bool connectAndReset(const char* address, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(CSocketManager::kKivPort);
    ::inet_pton(AF_INET, address, &remote.sin_addr);
    const linger resetOnClose{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                    ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    ::close(fd);
    return ok;
}

// `count` connects and resets in a row; Kiv handles its events every fifty of them.
inline bool connectAndResetMany(const char* address, const char* from, int count) {
    for (int i = 0; i < count; ++i) {
        if (!connectAndReset(address, from))
            return false;
        if (i % 50 == 49)
            QCoreApplication::processEvents();
    }
    return true;
}
