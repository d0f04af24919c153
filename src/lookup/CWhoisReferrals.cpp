/*
 * Records every server asked, the first included, and returns a referral only when following and
 * new; with most 3, asked grows from 1 to 4 servers and then stops.
 */
#include "lookup/CWhoisReferrals.h"

CWhoisReferrals::CWhoisReferrals(const WhoisServer& first, bool follow, int most)
    : asked{first}, following(follow), maxReferrals(most) {}

std::optional<WhoisServer> CWhoisReferrals::next(const std::optional<WhoisServer>& referral) {
    if (!following || !referral || asked.size() > maxReferrals)
        return std::nullopt;
    for (const WhoisServer& server : asked) {
        if (server.sameAs(*referral))
            return std::nullopt;
    }
    asked.append(*referral);
    return referral;
}
