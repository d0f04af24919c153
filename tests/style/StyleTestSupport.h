/*
 * Test helpers that write style values straight into a settings store and print profile types
 * readably when a comparison fails. A TemporaryStore gives each test its own database file in a
 * temporary folder. A list of Stored entries, built with number, text or fontValues, is written in
 * list order by storeValues, each under its own key. The toString overloads give QCOMPARE a
 * readable form of a LogicalFont or a StyleProfile, field by field.
 */
#pragma once

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "style/StyleProfile.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// What style tests share: values stored behind the profile code's back, at the key paths
// written out in full, and readable failure messages.
namespace StyleTestSupport {

// A settings store of its own in a temporary folder, made afresh for each test function.
struct TemporaryStore {
    // Declared before settings, so the folder exists when the store's file path is taken, and the
    // folder outlives the store when the two are destroyed.
    QTemporaryDir folder;
    CSettingsStore settings{folder.filePath(QStringLiteral("settings.db"))};
};

// One value below "Software\ORV\Kiv\Window\": a number, or a text when `text` is set.
struct Stored {
    QString key; // such as "Remote\Colors"
    // The value's name inside that key, such as Height.
    QString name;
    // Written only when text is empty; text() leaves it at 0.
    qint32 number = 0;
    std::optional<QByteArray> text;
};

inline Stored number(const char* key, const char* name, qint32 value) {
    return Stored{QString::fromLatin1(key), QString::fromLatin1(name), value, std::nullopt};
}

inline Stored text(const char* key, const char* name, const QByteArray& value) {
    return Stored{QString::fromLatin1(key), QString::fromLatin1(name), 0, value};
}

// Every value of a whole font record, in the Part's order.
inline QList<Stored> fontValues(const char* key, const LogicalFont& font) {
    // Thirteen numbers and then FaceName as text, fourteen values in all, every one under the same
    // key.
    return {number(key, "Height", font.height),
            number(key, "Width", font.width),
            number(key, "Escapement", font.escapement),
            number(key, "Orientation", font.orientation),
            number(key, "Weight", font.weight),
            number(key, "Italic", font.italic),
            number(key, "Underline", font.underline),
            number(key, "StrikeOut", font.strikeOut),
            number(key, "CharSet", font.charSet),
            number(key, "OutPrecision", font.outPrecision),
            number(key, "ClipPrecision", font.clipPrecision),
            number(key, "Quality", font.quality),
            number(key, "PitchAndFamily", font.pitchAndFamily),
            text(key, "FaceName", font.faceName)};
}

// Returns false at the first key that cannot be opened or the first value that cannot be written;
// values written before that point stay in the store.
inline bool storeValues(CSettingsStore& settings, const QList<Stored>& values) {
    for (const Stored& value : values) {
        CSettingsKey key(settings);
        // The key path is the fixed window prefix followed by value.key, so a key such as
        // "Remote\Colors" lands below the Window key.
        const QString path = QStringLiteral("Software\\ORV\\Kiv\\Window\\") + value.key;
        if (!key.Open(SettingsRoot::CurrentUser, path, true))
            return false;
        // A set text selects WriteText and the number is ignored; otherwise WriteNumber writes the
        // number.
        if (!(value.text ? key.WriteText(value.name, *value.text)
                         : key.WriteNumber(value.name, value.number)))
            return false;
    }
    return true;
}

} // namespace StyleTestSupport

// These declarations let the types serve as QTest data columns that are read back with QFETCH.
Q_DECLARE_METATYPE(StyleTestSupport::Stored)
Q_DECLARE_METATYPE(StyleProfile)
Q_DECLARE_METATYPE(LogicalFont)
Q_DECLARE_METATYPE(WindowKind)
Q_DECLARE_METATYPE(StyleProfilePart)

inline char* toString(const LogicalFont& font) {
    // QTest frees the returned string with delete[], which matches qstrdup; faceName is read as
    // Latin-1.
    return qstrdup(QStringLiteral("{height %1, width %2, escapement %3, orientation %4, weight %5, "
                                  "italic %6, underline %7, strikeOut %8, charSet %9, "
                                  "outPrecision %10, clipPrecision %11, quality %12, "
                                  "pitchAndFamily %13, faceName \"%14\"}")
                       .arg(font.height)
                       .arg(font.width)
                       .arg(font.escapement)
                       .arg(font.orientation)
                       .arg(font.weight)
                       .arg(font.italic)
                       .arg(font.underline)
                       .arg(font.strikeOut)
                       .arg(font.charSet)
                       .arg(font.outPrecision)
                       .arg(font.clipPrecision)
                       .arg(font.quality)
                       .arg(font.pitchAndFamily)
                       .arg(QString::fromLatin1(font.faceName))
                       .toLocal8Bit()
                       .constData());
}

inline QString describe(RgbColor color) {
    return QStringLiteral("(%1, %2, %3)").arg(color.red).arg(color.green).arg(color.blue);
}

inline char* toString(const StyleProfile& profile) {
    // Both branches allocate with qstrdup, so the delete[] below frees the font's text once it has
    // been copied into the profile's text.
    char* font = profile.font ? toString(*profile.font) : qstrdup("none");
    const QByteArray text = QStringLiteral("{font %1, text %2, background %3, tab stops %4}")
                                .arg(QString::fromLocal8Bit(font), describe(profile.textColor),
                                     describe(profile.backgroundColor))
                                .arg(profile.tabStops)
                                .toLocal8Bit();
    delete[] font;
    return qstrdup(text.constData());
}
