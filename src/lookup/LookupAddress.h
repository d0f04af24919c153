#pragma once

#include <QString>

#include <optional>

// What the user typed into the finger or whois dialog, split into its two parts: for finger the
// user and the host, for whois the name to look up and the whois server.
struct LookupAddress {
    QString first;
    QString second;
    // The entry named no host: `second` is the kind's default.
    bool hostDefaulted = false;

    // Trims the entry, drops every at sign at its start and splits it at the first at sign that
    // is left (further at signs stay in the second part). An entry of nothing but white space
    // gives nothing; an empty second part becomes `defaultHost`.
    static std::optional<LookupAddress> parse(const QString& entered, const QString& defaultHost);
    // The address handed to a lookup window: "first@second". Splits back with fromJoined.
    QString joined() const;
    // The query is what comes before the first at sign, the host what follows it.
    static LookupAddress fromJoined(const QString& joined);
};
