#pragma once

#include <QString>

// The fonts the style tests show text in.
namespace TestFonts {

// The DejaVu faces the tests name are installed; Debian's fontconfig brings them in
// (fonts-dejavu-core).
bool hasDejaVu();

// For tests that need a family whose name is longer than a stored face name may be: an installed
// TrueType font registered with the application under another family name.
inline const QString kLongFamily = QStringLiteral("Kiv Test Face With A Rather Long Family Name");

// Registers the first TrueType font found below /usr/share/fonts as `family`; returns the family
// as the font database names it, or empty when there is no such font or it cannot be added.
QString addRenamed(const QString& family);

} // namespace TestFonts
