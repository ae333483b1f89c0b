#pragma once

#include <array>
#include <cstdint>

// Advance widths of the glyphs of DejaVu Sans, the sans-serif face installed
// on these desktops (word processors here show "Tahoma", "Arial" and the like
// in it), for every Windows-1252 byte, in 1/kWordGlyphUnitsPerEm of the font
// size. Control bytes are 0. The layout of a table measures its texts with
// these; being one fixed table, the measure is the same on every machine.
// Generated from the font files by scripts/make_glyph_widths.py.

inline constexpr std::uint32_t kWordGlyphUnitsPerEm = 2048;

extern const std::array<std::uint16_t, 256> kWordGlyphWidthsRegular;
extern const std::array<std::uint16_t, 256> kWordGlyphWidthsBold;
