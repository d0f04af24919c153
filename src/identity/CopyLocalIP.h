#pragma once

#include <QString>

// The Copy Local IP command: puts the local address, exactly its dotted text and no line break,
// on the clipboard. Does nothing while the address is unknown (the command is then disabled:
// its enabled state is `localAddressKnown`) or when the clipboard cannot be opened.
// True when the address was put on the clipboard.
bool CopyLocalIP(bool localAddressKnown, const QString& localAddressText);
