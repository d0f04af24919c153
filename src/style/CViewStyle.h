#pragma once

#include "style/LogicalFont.h"
#include "style/StyleProfile.h"

#include <QColor>
#include <QFont>

class QPlainTextEdit;

// The style of one window: its font, text colour, background colour and tab stops. A window
// starts with the stored profile of its kind, may change its own style, and saves it into
// profiles for windows opened later.
//
// A window is made like this, before it is first shown, so that its first paint already has
// the stored colours:
//     CViewStyle style(LoadStyleProfile(settings, kind), editor.font());
//     style.applyTo(editor);
class CViewStyle {
public:
    // The widest tab stop spacing a window shows, in dialog units: 1024 characters, wider than any
    // window and small enough for every pixel computation.
    static constexpr qint32 kMaxTabStops = 4 * 1024;

    // `windowFont` is the font the editor has of itself, the system font: it stands for a font
    // that is not stored, and gives what a stored record leaves open.
    CViewStyle(const StyleProfile& profile, const QFont& windowFont);

    // The font the window shows: made from logicalFont(), or the system font itself while the
    // window has no stored or chosen font.
    const QFont& font() const { return shownFont; }
    // The record the window's font was made from: the stored one, or the system font's.
    const LogicalFont& logicalFont() const { return record; }
    QColor textColor() const;
    QColor backgroundColor() const;
    // Dialog units: 4 to the average character width of the window's font.
    qint32 tabStops() const { return tabStopUnits; }

    // A font the user chose. The window then shows the font made from its record, which is
    // exactly what a window opened later from a saved profile shows.
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setTabStops(qint32 units) { tabStopUnits = units; }

    // What is saved into a profile: always with a font record, so that later windows get this
    // font explicitly even when it is the system font.
    StyleProfile profile() const;

    // Gives the editor the font, the colours (for an active and an inactive window, editable or
    // read-only) and the tab stop distance.
    void applyTo(QPlainTextEdit& editor) const;

    // Tab stops in dialog units as a distance in pixels for `font`. Tab stops of 0 or below
    // (the tab stop command takes any number) give the default of 32 units; very large ones are
    // capped so that the layout's arithmetic stays in range.
    static int tabStopDistance(qint32 units, const QFont& font);

private:
    QFont systemFont; // the editor's own font
    LogicalFont record;
    QFont shownFont;
    RgbColor text;
    RgbColor background;
    qint32 tabStopUnits;
};
