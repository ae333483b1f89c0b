/*
 * Converts desktop pixel heights to the point sizes TFont stores, and maps dialog font aliases to
 * the families standing in for them.
 */
#include "grid/font.h"

#include "base/ascii_text.h"

#include <cmath>

int TFont::pointsFromPixels(int pixels) {
    // 72 points per inch, 96 pixels per inch; rounded like the desktop does
    // (11 px = 8.25 pt -> 8 pt).
    return static_cast<int>(std::lround(pixels * 72.0 / 96.0));
}

// Only name and size are set; colour and styles keep TFont's member defaults.
TFont TFont::fromPixels(const std::string& name, int pixels) {
    TFont font;
    font.name = name;
    font.size = pointsFromPixels(pixels);
    return font;
}

std::string resolveFontName(const std::string& name) {
    struct Substitute {
        const char* name;
        const char* family;
    };
    static constexpr Substitute Table[] = {
        {"MS Shell Dlg", "Microsoft Sans Serif"},
        {"MS Shell Dlg 2", "Tahoma"},
    };
    // A linear scan; the first entry whose name matches wins.
    for (const Substitute& s : Table)
        if (equalsIgnoreCase(name, s.name))
            return s.family;
    return name;
}
