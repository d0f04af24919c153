/*
 * Opens a clipboard object that lives only for this call. It returns false when the address is
 * unknown, the open fails or the put fails.
 */
#include "identity/CopyLocalIP.h"

#include "identity/CClipboardText.h"
#include "identity/SingleByteText.h"

bool CopyLocalIP(bool localAddressKnown, const QString& localAddressText) {
    if (!localAddressKnown) {
        return false;
    }
    CClipboardText clipboard;
    if (!clipboard.Open()) {
        return false;
    }
    const bool put = clipboard.PutText(ToSingleByteText(localAddressText));
    clipboard.Close();
    return put;
}
