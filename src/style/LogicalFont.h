#pragma once

#include <QByteArray>
#include <QtGlobal>

// The platform's logical-font record, field for field, as a style profile stores a window's
// font. It is only a record: FontMapping.h makes a QFont of it and takes one back.
struct LogicalFont {
    // The longest face name the record holds; a longer one is cut to this many characters.
    static constexpr int kMaxFaceNameLength = 31;

    // The low two bits of pitchAndFamily.
    enum class Pitch : quint8 { Default = 0x00, Fixed = 0x01, Variable = 0x02 };
    static constexpr quint8 kPitchMask = 0x03;
    // The high four bits of pitchAndFamily: the kind of face asked for when the named one is
    // missing.
    enum class Family : quint8 {
        DontCare = 0x00,
        Roman = 0x10,      // proportional with serifs
        Swiss = 0x20,      // proportional without serifs
        Modern = 0x30,     // constant stroke width, as a typewriter's
        Script = 0x40,     // handwriting
        Decorative = 0x50, // novelty faces
    };
    static constexpr quint8 kFamilyMask = 0xF0;
    enum class Quality : quint8 {
        Default = 0,
        Draft = 1,
        Proof = 2,
        NonAntialiased = 3,
        Antialiased = 4,
        ClearType = 5,
    };
    // Weights use the same scale as QFont::Weight; 0 leaves the weight to the face.
    static constexpr qint32 kDontCareWeight = 0;
    static constexpr qint32 kMaxWeight = 1000;

    qint32 height = 0;      // < 0: character height in pixels, > 0: cell height, 0: default size
    qint32 width = 0;       // average character width; 0 keeps the face's proportions
    qint32 escapement = 0;  // angle of the text line, tenths of a degree
    qint32 orientation = 0; // angle of each character, tenths of a degree
    qint32 weight = kDontCareWeight;
    quint8 italic = 0; // each of italic, underline and strikeOut: 0 off, anything else on
    quint8 underline = 0;
    quint8 strikeOut = 0;
    quint8 charSet = 0;
    quint8 outPrecision = 0;
    quint8 clipPrecision = 0;
    quint8 quality = 0;
    quint8 pitchAndFamily = 0;
    QByteArray faceName; // single-byte text

    Pitch pitch() const { return Pitch(pitchAndFamily & kPitchMask); }
    Family family() const { return Family(pitchAndFamily & kFamilyMask); }

    friend bool operator==(const LogicalFont& a, const LogicalFont& b) {
        return a.height == b.height && a.width == b.width && a.escapement == b.escapement &&
               a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic &&
               a.underline == b.underline && a.strikeOut == b.strikeOut && a.charSet == b.charSet &&
               a.outPrecision == b.outPrecision && a.clipPrecision == b.clipPrecision &&
               a.quality == b.quality && a.pitchAndFamily == b.pitchAndFamily &&
               a.faceName == b.faceName;
    }
    friend bool operator!=(const LogicalFont& a, const LogicalFont& b) { return !(a == b); }
};
