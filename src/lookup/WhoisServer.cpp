#include "lookup/WhoisServer.h"

#include "lookup/LookupLimits.h"

namespace {

QString normalisedHost(const QString& host) {
    // "Whois.Example.COM." matches "whois.example.com", but a name ending in two dots keeps one.
    QString name = host.toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

bool isHostCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_';
}

} // namespace

bool WhoisServer::sameAs(const WhoisServer& other) const {
    return port == other.port && normalisedHost(host) == normalisedHost(other.host);
}

// Only the whois port: an answer must not be able to send Kiv, with the user's query, to any
// other service a server names (a mail or web server on the user's own network, say).
std::optional<WhoisServer> WhoisServer::fromReferralLine(QStringView line) {
    const QStringView trimmed = line.trimmed();
    for (const QLatin1StringView tag : {QLatin1StringView("refer:"), QLatin1StringView("whois:")}) {
        if (!trimmed.startsWith(tag, Qt::CaseInsensitive))
            continue;
        // Only the whois port passes, so "refer: host:4321" names no server.
        const std::optional<WhoisServer> server = fromText(trimmed.mid(tag.size()).trimmed());
        if (!server || server->port != Lookup::kWhoisPort)
            return std::nullopt;
        return server;
    }
    return std::nullopt;
}

std::optional<WhoisServer> WhoisServer::fromText(QStringView text) {
    if (text.startsWith(QLatin1StringView("whois://"), Qt::CaseInsensitive))
        text = text.mid(8);
    if (text.endsWith(u'/'))
        text.chop(1);
    WhoisServer server;
    server.port = Lookup::kWhoisPort;
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        const uint port = text.mid(colon + 1).toUInt(&ok);
        // An empty port, as in "host:", fails to convert; 0 and values above 65535 are refused
        // before the cast to quint16.
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        server.port = static_cast<quint16>(port);
        text = text.left(colon);
    }
    // A leading dot or hyphen is refused; the loop below then allows only ASCII letters, digits,
    // hyphens, dots and underscores.
    if (text.isEmpty() || text.startsWith(u'.') || text.startsWith(u'-'))
        return std::nullopt;
    for (const QChar c : text) {
        if (!isHostCharacter(c))
            return std::nullopt;
    }
    server.host = text.toString();
    return server;
}
