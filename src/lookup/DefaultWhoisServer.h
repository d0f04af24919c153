#pragma once

#include <QString>

class CSettingsStore;

// Asked when neither the environment nor the settings name a whois server: it knows which
// server holds each top-level domain and address block, and says so in a "refer:" line.
inline const QString kBuiltInWhoisServer = QStringLiteral("whois.iana.org");

// The whois server for entries that name none: the environment variable KIV_WHOIS_SERVER when
// set, else the WhoisServer setting, else kBuiltInWhoisServer.
QString DefaultWhoisServer(CSettingsStore& settings);
