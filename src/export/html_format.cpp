/*
 * Converts grid attributes (alignment, colours, font sizes and font styles) into the HTML and CSS
 * texts of the export, and replaces template markers without regard to letter case.
 */
#include "export/html_format.h"

#include "base/ascii_text.h"

#include <cstdio>
#include <cstdlib>

const char* alignmentName(TAlignment alignment) {
    switch (alignment) {
    case TAlignment::taLeftJustify:
        return "left";
    case TAlignment::taRightJustify:
        return "right";
    case TAlignment::taCenter:
        return "center";
    }
    // Reached only for a value outside the three named alignments.
    return "left";
}

std::string colorToHex(TColor color) {
    const TColor rgb = colorToRgb(color);
    char text[8];
    // The low byte is red and comes first: 255 gives "FF0000".
    std::snprintf(text, sizeof text, "%.2X%.2X%.2X", rgb & 0xFFu, (rgb >> 8) & 0xFFu,
                  (rgb >> 16) & 0xFFu);
    return text;
}

int htmlFontSize(int points) {
    // Negative sizes count by their absolute value: -11 gives 11, which falls in 11-12 and yields
    // 3.
    const long size = std::labs(static_cast<long>(points));
    if (size <= 8)
        return 1;
    if (size <= 10)
        return 2;
    if (size <= 12)
        return 3;
    if (size <= 17)
        return 4;
    if (size <= 23)
        return 5;
    if (size <= 35)
        return 6;
    return 7;
}

std::string cssFontStyle(const TFont& font) {
    std::string style;
    if (font.bold)
        style += "FONT-WEIGHT: bold; ";
    if (font.italic)
        style += "FONT-STYLE: italic; ";
    // Both flags share one declaration, since a second TEXT-DECORATION declaration would override
    // the first.
    if (font.underline && font.strikeOut)
        style += "TEXT-DECORATION: underline line-through; ";
    else if (font.underline)
        style += "TEXT-DECORATION: underline; ";
    else if (font.strikeOut)
        style += "TEXT-DECORATION: line-through; ";
    return style;
}

std::string fontTag(const TFont& font, std::string_view caption) {
    std::string text(caption);
    // Each flag wraps what came before, so b ends innermost: bold and italic "x" gives
    // "<i><b>x</b></i>".
    if (font.bold)
        text = "<b>" + text + "</b>";
    if (font.italic)
        text = "<i>" + text + "</i>";
    if (font.underline)
        text = "<u>" + text + "</u>";
    if (font.strikeOut)
        text = "<s>" + text + "</s>";
    return "<font face=\"" + resolveFontName(font.name) + "\" color=\"#" + colorToHex(font.color) +
           "\" size=\"" + std::to_string(htmlFontSize(font.size)) + "\">" + text + "</font>";
}

std::string replaceAllIgnoringCase(std::string_view text, std::string_view marker,
                                   std::string_view replacement) {
    if (marker.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // The length check keeps substr within the text near its end.
        if (text.size() - i >= marker.size() &&
            equalsIgnoreCase(text.substr(i, marker.size()), marker)) {
            result += replacement;
            i += marker.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}
