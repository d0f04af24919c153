#pragma once

#include "base/WindowKind.h"
#include "style/LogicalFont.h"
#include "style/RgbColor.h"

#include <QString>

#include <optional>

class CSettingsStore;

// The three stored profiles. Remote Chat, Finger and Whois windows share the Remote one.
enum class StyleProfilePart { Local, Remote, Document };

StyleProfilePart StyleProfilePartOf(WindowKind kind);

// The key of one section ("Font", "Colors" or "TabStops") of a profile:
// "Software\ORV\Kiv\Window\<part>\<section>".
QString StyleProfileKey(StyleProfilePart part, const QString& section);

// The font, colours and tab stops a new window of one kind starts with, as they are stored.
struct StyleProfile {
    // Tab stops are in dialog units, 4 to the average character width: every 8 characters.
    static constexpr qint32 kDefaultTabStops = 32;
    static constexpr RgbColor kDefaultTextColor{0, 0, 0};
    static constexpr RgbColor kRemoteBackgroundColor{192, 192, 192};
    static constexpr RgbColor kDefaultBackgroundColor{255, 255, 255};

    // What a part has when nothing of it is stored: the system font, black text, a light grey
    // background for the Remote part and white for the others, tab stops of 32.
    static StyleProfile defaults(StyleProfilePart part);

    std::optional<LogicalFont> font; // none: the system font
    RgbColor textColor = kDefaultTextColor;
    RgbColor backgroundColor = kDefaultBackgroundColor;
    qint32 tabStops = kDefaultTabStops;

    friend bool operator==(const StyleProfile& a, const StyleProfile& b) {
        return a.font == b.font && a.textColor == b.textColor &&
               a.backgroundColor == b.backgroundColor && a.tabStops == b.tabStops;
    }
    friend bool operator!=(const StyleProfile& a, const StyleProfile& b) { return !(a == b); }
};

// Reads a profile, creating no keys. Whatever is not stored takes its default:
// - the font is there only when "Height" is stored and is not -1 (then the other values
//   default to 0 and the face name to empty); byte fields take the low byte of their number and
//   the face name its first 31 characters;
// - a colour is there only when all three of its components are stored and none is negative;
//   each component takes the low byte of its number;
// - tab stops default to 32.
StyleProfile LoadStyleProfile(CSettingsStore& store, StyleProfilePart part);
StyleProfile LoadStyleProfile(CSettingsStore& store, WindowKind kind);

// Writes the whole profile: both colours, the font record (or "Height" -1 when it has no font,
// so that no font saved earlier stays) and the tab stops, as one transaction: true when all of
// it is stored, otherwise nothing of it is. Nothing is ever reported to the user.
bool SaveStyleProfile(CSettingsStore& store, StyleProfilePart part, const StyleProfile& profile);
