/*
 * Picks the IPv4 address that peers can reach this computer on when the host name resolved to a
 * loopback address. The one-argument reachableAddress reads /proc/net/route and Qt's interface
 * list, then hands both to the three-argument form. That form prefers a non-loopback address on an
 * up, running interface that carries the default route. Failing that, it takes the first such
 * address on any interface, and otherwise the resolved address itself.
 */
#include "net/LocalAddress.h"

#include <QFile>
#include <QNetworkInterface>

#include <limits>

namespace LocalAddress {

namespace {

// Bit 0 of a route's hexadecimal flags field marks the route as up.
constexpr unsigned kRouteUp = 0x1;

QList<Interface> systemInterfaces() {
    QList<Interface> result;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : all) {
        Interface info;
        info.name = ni.name();
        const auto flags = ni.flags();
        info.usable =
            flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : ni.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4Addresses.append(entry.ip());
        }
        result.append(info);
    }
    return result;
}

QHostAddress firstUsableAddress(const Interface& ni) {
    if (!ni.usable || ni.loopback)
        return {};
    for (const QHostAddress& address : ni.ipv4Addresses) {
        if (!address.isLoopback())
            return address;
    }
    return {};
}

} // namespace

QString defaultRouteInterface(const QByteArray& routeTable) {
    QString best;
    qulonglong bestMetric = std::numeric_limits<qulonglong>::max();
    const QList<QByteArray> lines = routeTable.split('\n');
    for (int i = 1; i < lines.size(); ++i) { // the first line names the columns
        // After simplification the columns are 0 interface, 1 destination, 3 flags, 6 metric and 7
        // mask; a line with fewer than 8 fields, such as the empty one after the final newline, is
        // skipped.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const unsigned flags = fields[3].toUInt(&ok, 16);
        const qulonglong metric = fields[6].toULongLong();
        const bool isDefault = fields[1] == "00000000" && fields[7] == "00000000";
        // A default route has both destination and mask zero; of two with metrics 100 and 600 the
        // 100 wins, and an equal metric keeps the earlier line.
        if (ok && isDefault && (flags & kRouteUp) && metric < bestMetric) {
            best = QString::fromLatin1(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

QHostAddress reachableAddress(const QHostAddress& resolved, const QString& defaultInterface,
                              const QList<Interface>& interfaces) {
    if (!resolved.isLoopback())
        return resolved;
    for (const Interface& ni : interfaces) {
        if (ni.name == defaultInterface) {
            const QHostAddress address = firstUsableAddress(ni);
            if (!address.isNull())
                return address;
        }
    }
    for (const Interface& ni : interfaces) {
        const QHostAddress address = firstUsableAddress(ni);
        if (!address.isNull())
            return address;
    }
    return resolved;
}

QHostAddress reachableAddress(const QHostAddress& resolved) {
    if (!resolved.isLoopback())
        return resolved;
    QFile routes(QStringLiteral("/proc/net/route"));
    // An unreadable table gives an empty interface name, so only the any-interface fallback can
    // apply.
    const QByteArray table = routes.open(QIODevice::ReadOnly) ? routes.readAll() : QByteArray();
    return reachableAddress(resolved, defaultRouteInterface(table), systemInterfaces());
}

} // namespace LocalAddress
