#pragma once

#include "db/field.h"
#include "grid/color.h"
#include "grid/font.h"

#include <string>
#include <string_view>

// The conversions of the HTML export: grid attributes to HTML and CSS texts.

// "left", "right" or "center".
const char* alignmentName(TAlignment alignment);

// Six upper-case hexadecimal digits red, green, blue ("%.2X%.2X%.2X") of the
// colour; a system colour is first replaced by its RGB value (colorToRgb).
// The colour value keeps red in its lowest byte: 16768667 gives "9BDEFF".
std::string colorToHex(TColor color);

// The HTML font size (1..7) of a size in points, from its absolute value:
//   0-8 -> 1, 9-10 -> 2, 11-12 -> 3, 13-17 -> 4, 18-23 -> 5, 24-35 -> 6, 36+ -> 7
int htmlFontSize(int points);

// The font's style flags as CSS declarations, each ending in "; ":
// "FONT-WEIGHT: bold; ", then "FONT-STYLE: italic; ", then one
// TEXT-DECORATION of "underline", "line-through" or "underline line-through".
// Empty for a font without style flags.
std::string cssFontStyle(const TFont& font);

// The caption wrapped in b, then i, then u, then s tags by the font's flags,
// inside <font face="NAME" color="#RRGGBB" size="N">...</font> with the
// resolved font name (resolveFontName), colorToHex and htmlFontSize. The
// caption and the name are inserted as they are.
std::string fontTag(const TFont& font, std::string_view caption);

// Cell texts are escaped by the text encoder (export/output/text_encoder.h):
// TextTarget::Html in the export, TextTarget::HtmlUtf8 in the copied rows.

// Replaces every occurrence of `marker` in `text` by `replacement`, letter
// case ignored (ASCII), scanning left to right; inserted text is not searched
// again.
std::string replaceAllIgnoringCase(std::string_view text, std::string_view marker,
                                   std::string_view replacement);
