/*
 * Splits a typed entry into its two parts and joins them back: parse trims the entry, strips its
 * leading at signs and splits it through fromJoined, filling a missing host with the default.
 */
#include "lookup/LookupAddress.h"

std::optional<LookupAddress> LookupAddress::parse(const QString& entered,
                                                  const QString& defaultHost) {
    QString text = entered.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype leading = 0;
    // For example, "@@bob@host" becomes "bob@host"; an entry of nothing but at signs still parses,
    // with an empty first part and the default host.
    while (leading < text.size() && text.at(leading) == QLatin1Char('@'))
        ++leading;
    text.remove(0, leading);
    LookupAddress address = fromJoined(text);
    if (address.second.isEmpty()) {
        address.second = defaultHost;
        address.hostDefaulted = true;
    }
    return address;
}

QString LookupAddress::joined() const {
    return first + QLatin1Char('@') + second;
}

LookupAddress LookupAddress::fromJoined(const QString& joined) {
    LookupAddress address;
    const qsizetype at = joined.indexOf(QLatin1Char('@'));
    if (at < 0) {
        address.first = joined;
    } else {
        address.first = joined.left(at);
        address.second = joined.mid(at + 1);
    }
    return address;
}
