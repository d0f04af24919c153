#pragma once

#include <QByteArray>
#include <QString>

// An installed TrueType font registered with the application under another family name: for
// tests that need a family whose name is longer than a stored face name may be.
namespace RenamedFont {

// The bytes of a TrueType font with `family` (ASCII) as its family and full name.
QByteArray withFamilyName(const QByteArray& font, const QString& family);

// Registers the first TrueType font found below /usr/share/fonts as `family`; returns the family
// as the font database names it, or empty when there is no such font or it cannot be added.
QString add(const QString& family);

} // namespace RenamedFont
