#pragma once

#include <QByteArray>

// The hunt for one expected tag in a stream whose bytes collect in a buffer. Bytes ahead of the
// tag are thrown away as they are searched, so the buffer stays small whatever a peer sends. The
// stream is searched as text up to its first zero byte: a zero byte ahead of the tag hides it,
// and from then on everything that arrives is thrown away too (only a time-out ends such a hunt).
class CTagHunt {
public:
    explicit CTagHunt(const QByteArray& tag);

    // Consumes from the front of `buffer` the bytes ahead of the tag, and the tag once it is
    // there; true when the tag has been consumed. Keeps at most the tag's length in bytes that
    // might still be the start of it.
    bool take(QByteArray& buffer);
    bool hidden() const { return isHidden; }

private:
    QByteArray tag;
    bool isHidden = false;
};
