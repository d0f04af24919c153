#pragma once

#include "lookup/LookupLimits.h"
#include "lookup/WhoisServer.h"

#include <QList>

#include <optional>

// Which referrals a whois lookup follows. Only a lookup whose entry named no server follows
// them (a server the user chose is the one asked); it asks at most kMaxReferrals servers after
// the first, and never a server it has asked already, so two servers that name each other
// cannot keep it going.
class CWhoisReferrals {
public:
    CWhoisReferrals(const WhoisServer& first, bool follow,
                    int maxReferrals = Lookup::kMaxReferrals);

    // The server to ask next for an answer that referred to `referral`, or none: the lookup
    // is finished. A server returned counts as asked.
    std::optional<WhoisServer> next(const std::optional<WhoisServer>& referral);

private:
    QList<WhoisServer> asked;
    const bool following;
    const int maxReferrals;
};
