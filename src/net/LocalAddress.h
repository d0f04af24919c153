#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// Finding the address that peers can call this computer on.
//
// The computer's own host name often resolves to a loopback address (127.0.1.1 on Debian-like
// systems), which is useless to a peer. Such an answer is replaced by the address of the
// interface that carries the default route, or else by the first non-loopback IPv4 address.
namespace LocalAddress {

struct Interface {
    QString name;
    bool usable = false; // up and running
    bool loopback = false;
    QList<QHostAddress> ipv4Addresses;
};

// The interface of the default route in a routing table in the text form of /proc/net/route
// (the one with the lowest metric when there are several), or an empty name.
QString defaultRouteInterface(const QByteArray& routeTable);

// The address to report, given what the host name resolved to.
QHostAddress reachableAddress(const QHostAddress& resolved, const QString& defaultInterface,
                              const QList<Interface>& interfaces);

// The same, reading the routing table and interfaces of this computer.
QHostAddress reachableAddress(const QHostAddress& resolved);

} // namespace LocalAddress
