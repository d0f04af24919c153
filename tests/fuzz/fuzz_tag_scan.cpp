// libFuzzer target for the tag hunt that reads untrusted stream bytes. The input's first byte
// picks the tag length (1 to 8), the next bytes the tag, the rest is the peeked window.
#include "net/WireFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int tagLength = 1 + data[0] % 8;
    if (size < size_t(1 + tagLength))
        return 0;
    const QByteArray tag(reinterpret_cast<const char*>(data + 1), tagLength);
    const QByteArray peeked(reinterpret_cast<const char*>(data + 1 + tagLength),
                            int(size - 1 - tagLength));
    constexpr int kWindow = 64; // small, so that full windows are common
    const QByteArray window = peeked.left(kWindow);
    const WireFormat::TagScan scan = WireFormat::scanForTag(window, tag, kWindow);

    const int zero = window.indexOf('\0');
    const QByteArray searchable = zero < 0 ? window : window.left(zero);
    const int at = tag.contains('\0') ? -1 : searchable.indexOf(tag);
    const bool ok = scan.bytesToDiscard >= 0 && scan.bytesToDiscard <= window.size() &&
                    (scan.found ? scan.bytesToDiscard == at + tagLength && !scan.stuck
                                : at < 0 && (scan.bytesToDiscard == 0 ||
                                             (zero < 0 && window.size() == kWindow &&
                                              scan.bytesToDiscard == kWindow - tagLength)));
    if (!ok)
        std::abort();
    return 0;
}
