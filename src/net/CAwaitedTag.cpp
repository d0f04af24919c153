/*
 * Wraps one CTagHunt for each await; take records that bytes have arrived and stops hunting once
 * the tag is found.
 */
#include "net/CAwaitedTag.h"

void CAwaitedTag::await(const QByteArray& tag) {
    hunt.emplace(tag);
    tagFound = false;
    hasBegun = false;
}

void CAwaitedTag::stop() {
    hunt.reset();
}

bool CAwaitedTag::take(QByteArray& buffer) {
    if (!hunt)
        return false;
    if (!buffer.isEmpty())
        hasBegun = true;
    if (!tagFound)
        tagFound = hunt->take(buffer);
    return tagFound;
}
