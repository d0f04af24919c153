#include "net/CTagHunt.h"

#include "net/WireFormat.h"

#include <algorithm>

CTagHunt::CTagHunt(const QByteArray& tag) : tag(tag) {}

bool CTagHunt::take(QByteArray& buffer) {
    if (isHidden) {
        buffer.clear();
        return false;
    }
    // The whole buffer is the window: without the tag and without a zero byte, all but the last
    // tag-length bytes go.
    const WireFormat::TagScan scan =
        WireFormat::scanForTag(buffer, tag, static_cast<int>(std::max(buffer.size(), tag.size())));
    if (scan.stuck) {
        isHidden = true;
        buffer.clear();
        return false;
    }
    buffer.remove(0, scan.bytesToDiscard);
    return scan.found;
}
