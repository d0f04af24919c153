#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A whois server that an answer points to.
struct WhoisServer {
    QString host;
    quint16 port = 43;

    // The same server whatever the letter case or a final dot of the host name.
    bool sameAs(const WhoisServer& other) const;

    // A server named by a line of an answer, "refer: host" or "whois: host" (the tag in any
    // letter case, white space before it and around the host allowed). The host may be written
    // as "whois://host" and may carry the whois port, "host:43"; another port names no server,
    // and so does anything that is not a host name or an IPv4 address.
    static std::optional<WhoisServer> fromReferralLine(QStringView line);
    // A host name or IPv4 address, optionally with ":port"; nothing when it is not one.
    static std::optional<WhoisServer> fromText(QStringView text);
};
