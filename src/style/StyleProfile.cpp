/*
 * Reads and writes one window part's style profile in the settings store, as three sections under
 * the part's key: colours, font and tab stops. Loading starts from the part's defaults and
 * overlays each section it can open, so a missing key or value keeps its default. Saving writes
 * all three sections inside one store batch and short-circuits: after the first failed open or
 * write, the later sections are skipped and the batch is not committed.
 */
#include "style/StyleProfile.h"

#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

namespace {

// The stored value that says "no font", also when other font values are there.
constexpr qint32 kNoStoredFont = -1;
// What a colour component reads as when it is absent; any negative component means the whole
// colour is not stored.
constexpr qint32 kNoStoredComponent = -1;

// Keeps the low eight bits, so a stored number out of range wraps rather than clamps: 300 becomes
// 44, and 256 becomes 0.
quint8 lowByte(qint32 number) {
    return quint8(number & 0xFF);
}

// Reads three components; none unless all three are stored and none is negative.
std::optional<RgbColor> readColor(CSettingsKey& key, const QString& red, const QString& green,
                                  const QString& blue) {
    // Each component is read on its own, and a missing one reads as -1. So a colour with only red
    // and green stored is rejected as a whole, and the caller's fallback is used.
    const qint32 r = key.ReadNumber(red, kNoStoredComponent);
    const qint32 g = key.ReadNumber(green, kNoStoredComponent);
    const qint32 b = key.ReadNumber(blue, kNoStoredComponent);
    if (r < 0 || g < 0 || b < 0)
        return std::nullopt;
    return RgbColor{lowByte(r), lowByte(g), lowByte(b)};
}

bool writeColor(CSettingsKey& key, const QString& red, const QString& green, const QString& blue,
                RgbColor color) {
    // Stops at the first failed write, even if earlier components were already written; the
    // caller's batch undoes those.
    return key.WriteNumber(red, color.red) && key.WriteNumber(green, color.green) &&
           key.WriteNumber(blue, color.blue);
}

// Height is passed in because the caller has already read it to decide whether a font is stored at
// all. Every other number falls back to 0 when it is absent.
LogicalFont readFont(CSettingsKey& key, qint32 height) {
    LogicalFont font;
    font.height = height;
    font.width = key.ReadNumber(kValueWidth, 0);
    font.escapement = key.ReadNumber(kValueEscapement, 0);
    font.orientation = key.ReadNumber(kValueOrientation, 0);
    font.weight = key.ReadNumber(kValueWeight, 0);
    font.italic = lowByte(key.ReadNumber(kValueItalic, 0));
    font.underline = lowByte(key.ReadNumber(kValueUnderline, 0));
    font.strikeOut = lowByte(key.ReadNumber(kValueStrikeOut, 0));
    font.charSet = lowByte(key.ReadNumber(kValueCharSet, 0));
    font.outPrecision = lowByte(key.ReadNumber(kValueOutPrecision, 0));
    font.clipPrecision = lowByte(key.ReadNumber(kValueClipPrecision, 0));
    font.quality = lowByte(key.ReadNumber(kValueQuality, 0));
    font.pitchAndFamily = lowByte(key.ReadNumber(kValuePitchAndFamily, 0));
    // A longer name is cut to kMaxFaceNameLength characters rather than refused.
    font.faceName = key.ReadText(kValueFaceName).left(LogicalFont::kMaxFaceNameLength);
    return font;
}

bool writeFont(CSettingsKey& key, const LogicalFont& font) {
    // Uses the same value names readFont reads. The byte fields widen to qint32, so the low-byte
    // read on load gives back the same value.
    const std::pair<const QString&, qint32> numbers[] = {
        {kValueHeight, font.height},
        {kValueWidth, font.width},
        {kValueEscapement, font.escapement},
        {kValueOrientation, font.orientation},
        {kValueWeight, font.weight},
        {kValueItalic, font.italic},
        {kValueUnderline, font.underline},
        {kValueStrikeOut, font.strikeOut},
        {kValueCharSet, font.charSet},
        {kValueOutPrecision, font.outPrecision},
        {kValueClipPrecision, font.clipPrecision},
        {kValueQuality, font.quality},
        {kValuePitchAndFamily, font.pitchAndFamily},
    };
    for (const auto& [name, number] : numbers) {
        if (!key.WriteNumber(name, number))
            return false;
    }
    return key.WriteText(kValueFaceName, font.faceName.left(LogicalFont::kMaxFaceNameLength));
}

} // namespace

StyleProfilePart StyleProfilePartOf(WindowKind kind) {
    switch (kind) {
    case WindowKind::Local:
        return StyleProfilePart::Local;
    case WindowKind::Document:
        return StyleProfilePart::Document;
    case WindowKind::Remote:
    case WindowKind::Finger:
    case WindowKind::Whois:
        break;
    }
    // Remote, Finger and Whois, and any value outside the enum, fall through to the Remote part.
    return StyleProfilePart::Remote;
}

QString StyleProfileKey(StyleProfilePart part, const QString& section) {
    switch (part) {
    case StyleProfilePart::Local:
        return windowKindKey(kWindowKindLocal, section);
    case StyleProfilePart::Document:
        return windowKindKey(kWindowKindDocument, section);
    case StyleProfilePart::Remote:
        break;
    }
    return windowKindKey(kWindowKindRemote, section);
}

StyleProfile StyleProfile::defaults(StyleProfilePart part) {
    StyleProfile profile;
    // Only the background differs by part; the font, text colour and tab stops keep their member
    // defaults.
    profile.backgroundColor =
        part == StyleProfilePart::Remote ? kRemoteBackgroundColor : kDefaultBackgroundColor;
    return profile;
}

StyleProfile LoadStyleProfile(CSettingsStore& store, StyleProfilePart part) {
    StyleProfile profile = StyleProfile::defaults(part);
    CSettingsKey key(store);
    if (key.Open(SettingsRoot::CurrentUser, StyleProfileKey(part, kTabStopsSubkey), false)) {
        profile.tabStops = key.ReadNumber(kValueTabStops, StyleProfile::kDefaultTabStops);
        key.Close();
    }
    if (key.Open(SettingsRoot::CurrentUser, StyleProfileKey(part, kFontSubkey), false)) {
        // No Height, or a Height of -1, means no font, even when other font values are stored.
        // SaveStyleProfile leaves those values in place when it clears the font.
        const qint32 height = key.ReadNumber(kValueHeight, kNoStoredFont);
        if (height != kNoStoredFont)
            profile.font = readFont(key, height);
        key.Close();
    }
    if (key.Open(SettingsRoot::CurrentUser, StyleProfileKey(part, kColorsSubkey), false)) {
        profile.textColor = readColor(key, kValueTextRValue, kValueTextGValue, kValueTextBValue)
                                .value_or(StyleProfile::kDefaultTextColor);
        // Falls back to the value defaults() chose, so a Remote part with no stored background
        // stays light grey.
        profile.backgroundColor =
            readColor(key, kValueBackRValue, kValueBackGValue, kValueBackBValue)
                .value_or(profile.backgroundColor);
        key.Close();
    }
    return profile;
}

StyleProfile LoadStyleProfile(CSettingsStore& store, WindowKind kind) {
    return LoadStyleProfile(store, StyleProfilePartOf(kind));
}

bool SaveStyleProfile(CSettingsStore& store, StyleProfilePart part, const StyleProfile& profile) {
    // One transaction: a profile is never left half written, such as a new height with an old
    // face name.
    CSettingsStore::Batch batch(store);
    CSettingsKey key(store);
    // Colours go first; each later section is opened only while written is still true.
    bool written =
        key.Open(SettingsRoot::CurrentUser, StyleProfileKey(part, kColorsSubkey), true) &&
        writeColor(key, kValueTextRValue, kValueTextGValue, kValueTextBValue, profile.textColor) &&
        writeColor(key, kValueBackRValue, kValueBackGValue, kValueBackBValue,
                   profile.backgroundColor);
    key.Close();
    // With no font, only Height -1 is written; the other font values stay stored but are ignored
    // on load.
    written = written &&
              key.Open(SettingsRoot::CurrentUser, StyleProfileKey(part, kFontSubkey), true) &&
              (profile.font ? writeFont(key, *profile.font)
                            : key.WriteNumber(kValueHeight, kNoStoredFont));
    key.Close();
    written = written &&
              key.Open(SettingsRoot::CurrentUser, StyleProfileKey(part, kTabStopsSubkey), true) &&
              key.WriteNumber(kValueTabStops, profile.tabStops);
    key.Close();
    // Without a commit the batch rolls back whatever it wrote.
    return written && batch.commit();
}
