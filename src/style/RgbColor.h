#pragma once

#include <QtGlobal>

// A colour as a style profile stores it: red, green and blue, 0 to 255 each.
struct RgbColor {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;

    friend constexpr bool operator==(RgbColor a, RgbColor b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    friend constexpr bool operator!=(RgbColor a, RgbColor b) { return !(a == b); }
};
