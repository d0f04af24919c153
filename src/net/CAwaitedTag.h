#pragma once

#include "net/CTagHunt.h"

#include <QByteArray>

#include <optional>

// The start of one awaited message in a stream whose bytes collect in a buffer: the hunt for its
// tag (bytes ahead of it skipped, see CTagHunt) and whether any byte has come since it was
// awaited. A message reader takes the tag through here, then reads its own fields.
class CAwaitedTag {
public:
    // Starts awaiting a message that begins with `tag`.
    void await(const QByteArray& tag);
    // Nothing is awaited any more: the message has been read, or the stream refused.
    void stop();
    // Consumes from `buffer` what stands ahead of the tag and the tag itself; true once the tag
    // has been consumed (and from then on, until the next await).
    bool take(QByteArray& buffer);
    // Whether any byte of the awaited message (or of what stands ahead of it) has arrived.
    bool begun() const { return hasBegun; }

private:
    std::optional<CTagHunt> hunt;
    bool tagFound = false;
    bool hasBegun = false;
};
