#include "style/FontMapping.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

namespace {

using Family = LogicalFont::Family;
using Pitch = LogicalFont::Pitch;
using Quality = LogicalFont::Quality;

QFont::StyleHint styleHintOf(Family family) {
    switch (family) {
    case Family::Roman:
        return QFont::Serif;
    case Family::Swiss:
        return QFont::SansSerif;
    case Family::Modern:
        return QFont::TypeWriter;
    case Family::Script:
        return QFont::Cursive;
    case Family::Decorative:
        return QFont::Decorative;
    case Family::DontCare:
        break;
    }
    return QFont::AnyStyle;
}

Family familyOf(QFont::StyleHint hint) {
    switch (hint) {
    case QFont::Serif:
        return Family::Roman;
    case QFont::SansSerif:
        return Family::Swiss;
    case QFont::TypeWriter:
    case QFont::Monospace:
        return Family::Modern;
    case QFont::Cursive:
        return Family::Script;
    case QFont::Decorative:
    case QFont::Fantasy:
        return Family::Decorative;
    case QFont::System:
    case QFont::AnyStyle:
        break;
    }
    return Family::DontCare;
}

QFont::StyleStrategy styleStrategyOf(Quality quality) {
    switch (quality) {
    case Quality::NonAntialiased:
        return QFont::NoAntialias;
    case Quality::Antialiased:
    case Quality::ClearType:
        return QFont::PreferAntialias;
    case Quality::Default:
    case Quality::Draft:
    case Quality::Proof:
        break;
    }
    return QFont::PreferDefault;
}

Quality qualityOf(QFont::StyleStrategy strategy) {
    if (strategy & QFont::NoAntialias)
        return Quality::NonAntialiased;
    if (strategy & QFont::PreferAntialias)
        return Quality::Antialiased;
    return Quality::Default;
}

// fontconfig's generic families, for a record that names no face but asks for a kind of face:
// with no family at all, Qt would take the first installed one whatever the hints say.
QString genericFamilyOf(const LogicalFont& record) {
    switch (record.family()) {
    case Family::Roman:
        return QStringLiteral("serif");
    case Family::Swiss:
        return QStringLiteral("sans-serif");
    case Family::Modern:
        return QStringLiteral("monospace");
    case Family::Script:
        return QStringLiteral("cursive");
    case Family::Decorative:
        return QStringLiteral("fantasy");
    case Family::DontCare:
        break;
    }
    return record.pitch() == Pitch::Fixed ? QStringLiteral("monospace") : QString();
}

// A face name cut to the record's 31 characters names no face any more: it stands for the
// installed family that begins with it.
QString installedFamilyOf(const QString& faceName) {
    if (faceName.size() < LogicalFont::kMaxFaceNameLength || QFontDatabase::hasFamily(faceName))
        return faceName;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.startsWith(faceName, Qt::CaseInsensitive))
            return family;
    }
    return faceName;
}

// The character height in pixels of a font of the given cell height (ascent plus descent): the
// cell of the same face at `cellHeight` pixels, scaled.
int pixelSizeForCellHeight(QFont font, int cellHeight) {
    font.setPixelSize(cellHeight);
    const qreal cell = QFontMetricsF(font).height();
    return cell > 0 ? qMax(1, qRound(cellHeight * (cellHeight / cell))) : cellHeight;
}

bool isSingleByteText(const QString& text) {
    return QString::fromLatin1(text.toLatin1()) == text;
}

QByteArray faceNameOf(const QFont& font, const QFontInfo& resolved) {
    for (const QString& family : {font.families().value(0), resolved.family()}) {
        if (!family.isEmpty() && isSingleByteText(family))
            return family.toLatin1().left(LogicalFont::kMaxFaceNameLength);
    }
    return QByteArray();
}

} // namespace

QFont FontFromLogicalFont(const LogicalFont& record, const QFont& systemFont) {
    QFont font = systemFont;
    // A style name would choose the face by itself, over the record's weight and italic.
    font.setStyleName(QString());
    if (!record.faceName.isEmpty())
        font.setFamilies({installedFamilyOf(QString::fromLatin1(record.faceName))});
    else if (const QString generic = genericFamilyOf(record); !generic.isEmpty())
        font.setFamilies({generic});
    // The hint and the pitch choose the face when the named one is not installed.
    font.setStyleHint(styleHintOf(record.family()), styleStrategyOf(Quality(record.quality)));
    if (record.pitch() == Pitch::Fixed)
        font.setFixedPitch(true);
    else if (record.pitch() == Pitch::Variable)
        font.setFixedPitch(false);

    if (record.height < 0)
        font.setPixelSize(int(qMin<qint64>(-qint64(record.height), kMaxFontPixelSize)));
    else if (record.height > 0)
        font.setPixelSize(pixelSizeForCellHeight(font, qMin(record.height, kMaxFontPixelSize)));

    // QFont's weights run on the record's scale, 1 to 1000; 0 leaves the choice to the face,
    // which is the normal weight.
    font.setWeight(record.weight <= LogicalFont::kDontCareWeight
                       ? QFont::Normal
                       : QFont::Weight(qMin(record.weight, LogicalFont::kMaxWeight)));
    font.setItalic(record.italic != 0);
    font.setUnderline(record.underline != 0);
    font.setStrikeOut(record.strikeOut != 0);
    return font;
}

LogicalFont LogicalFontFromFont(const QFont& font) {
    const QFontInfo resolved(font);
    LogicalFont record;
    // A font asked for in points has its size in pixels only once resolved for the screen.
    record.height = -(font.pixelSize() > 0 ? font.pixelSize() : resolved.pixelSize());
    record.weight = font.weight();
    record.italic = font.style() != QFont::StyleNormal;
    record.underline = font.underline();
    record.strikeOut = font.strikeOut();
    record.quality = quint8(qualityOf(font.styleStrategy()));
    record.pitchAndFamily = quint8(resolved.fixedPitch() ? Pitch::Fixed : Pitch::Variable) |
                            quint8(familyOf(font.styleHint()));
    record.faceName = faceNameOf(font, resolved);
    return record;
}
