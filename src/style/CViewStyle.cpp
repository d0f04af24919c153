#include "style/CViewStyle.h"

#include "style/FontMapping.h"
#include "widgets/DialogUnits.h"

#include <QPalette>
#include <QPlainTextEdit>

namespace {

QColor toQColor(RgbColor color) {
    return QColor(color.red, color.green, color.blue);
}

RgbColor toRgbColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return RgbColor{quint8(rgb.red()), quint8(rgb.green()), quint8(rgb.blue())};
}

} // namespace

CViewStyle::CViewStyle(const StyleProfile& profile, const QFont& windowFont)
    : systemFont(windowFont),
      record(profile.font ? *profile.font : LogicalFontFromFont(windowFont)),
      shownFont(profile.font ? FontFromLogicalFont(*profile.font, windowFont) : windowFont),
      text(profile.textColor), background(profile.backgroundColor), tabStopUnits(profile.tabStops) {
}

QColor CViewStyle::textColor() const {
    return toQColor(text);
}

QColor CViewStyle::backgroundColor() const {
    return toQColor(background);
}

void CViewStyle::setFont(const QFont& font) {
    record = LogicalFontFromFont(font);
    // Made as a window opened later makes it, from the same system font.
    shownFont = FontFromLogicalFont(record, systemFont);
}

void CViewStyle::setTextColor(const QColor& color) {
    text = toRgbColor(color);
}

void CViewStyle::setBackgroundColor(const QColor& color) {
    background = toRgbColor(color);
}

StyleProfile CViewStyle::profile() const {
    StyleProfile profile;
    profile.font = record;
    profile.textColor = text;
    profile.backgroundColor = background;
    profile.tabStops = tabStopUnits;
    return profile;
}

void CViewStyle::applyTo(QPlainTextEdit& editor) const {
    editor.setFont(shownFont);
    // The colours are the palette's, which the style paints with; set for the window whether
    // active or not, and whether read-only or not (a read-only editor paints the same roles).
    QPalette palette = editor.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, toQColor(text));
        palette.setColor(group, QPalette::Base, toQColor(background));
    }
    editor.setPalette(palette);
    editor.setTabStopDistance(tabStopDistance(tabStopUnits, editor.font()));
}

int CViewStyle::tabStopDistance(qint32 units, const QFont& font) {
    const qint32 spacing = units <= 0 ? StyleProfile::kDefaultTabStops : qMin(units, kMaxTabStops);
    return DialogUnits(font).x(spacing);
}
