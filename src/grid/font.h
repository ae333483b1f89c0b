#pragma once

#include "grid/color.h"

#include <string>

// A font as the grid and the exporters describe it. The size is in points;
// the pixel height of the desktop (96 pixels per inch) converts to it:
// 16 px = 12 pt, 11 px = 8 pt.
struct TFont {
    std::string name = "MS Sans Serif";
    int size = 8; // points; may be negative (a character height), exporters keep the sign
    TColor color = Colors::clWindowText;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const TFont&) const = default;

    // Points of a character height given in pixels at 96 pixels per inch.
    static int pointsFromPixels(int pixels);
    static TFont fromPixels(const std::string& name, int pixels);
};

// The family that stands in for a font name on this desktop, from the
// built-in substitution table ("MS Shell Dlg" -> "Microsoft Sans Serif",
// "MS Shell Dlg 2" -> "Tahoma", the lookup ignoring letter case); any other
// name is returned unchanged.
std::string resolveFontName(const std::string& name);
