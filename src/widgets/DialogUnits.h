#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

// Converts dialog units of Kiv's dialog layouts into pixels for a dialog's font: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an eighth of its
// height, so a layout keeps its proportions whatever font and resolution the desktop uses.
struct DialogUnits {
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        averageCharWidth = (metrics.horizontalAdvance(alphabet) + 26) / 52;
        charHeight = metrics.height();
    }

    int x(int units) const { return (units * averageCharWidth + 2) / 4; }
    int y(int units) const { return (units * charHeight + 4) / 8; }
    QSize size(int width, int height) const { return QSize(x(width), y(height)); }
    // A control's place and size, as a dialog's layout gives them.
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }

    int averageCharWidth = 0;
    int charHeight = 0;
};
