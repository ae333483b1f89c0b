#pragma once

#include <cstdint>

// A colour value: 0x00BBGGRR for an RGB colour (lowest byte red), or a
// system colour: the top bit set and the system colour index in the lowest
// byte (0x8000000F is the button face).
using TColor = uint32_t;

namespace Colors {
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr uint32_t SystemColorFlag = 0x80000000u;
constexpr TColor clBtnFace = SystemColorFlag | 15;
constexpr TColor clWindow = SystemColorFlag | 5;
constexpr TColor clWindowText = SystemColorFlag | 8;
constexpr TColor clBtnText = SystemColorFlag | 18;
constexpr TColor clHighlight = SystemColorFlag | 13;
constexpr TColor clHighlightText = SystemColorFlag | 14;
} // namespace Colors

constexpr TColor rgbColor(uint8_t red, uint8_t green, uint8_t blue) {
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}

constexpr bool isSystemColor(TColor color) {
    return (color & Colors::SystemColorFlag) != 0;
}

// The RGB value of a colour: system colours are looked up in the built-in
// table of classic desktop colours (button face D4D0C8, window FFFFFF,
// window text 000000, ...); an unknown index gives black. RGB colours are
// returned with the top byte cleared.
TColor colorToRgb(TColor color);
