/*
 * Maps a table's format code to its borders and title styling, gives the page size for an
 * orientation, and splits a text width among a table's columns in proportion to their content.
 * Every code outside 16-23 gets the look of an unformatted table.
 */
#include "export/office/word_document_look.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr WordBorder kThin{WordBorderLine::Single, 4};   // 0.5 pt
constexpr WordBorder kHeavy{WordBorderLine::Single, 12}; // 1.5 pt
constexpr WordBorder kDouble{WordBorderLine::Double, 4}; // two 0.5 pt lines

// Indexed by code - 15; entry 0 is the look of a table without format.
// Fields: outer, inner, underTitle, titleBold, titleShaded, titleShade, titleColor.
const WordTableLook kLooks[9] = {
    {kThin, kThin, kThin, false, false, 0xFFFFFF, 0x000000},    // none
    {kThin, kThin, kThin, false, false, 0xFFFFFF, 0x000000},    // 16 Grid1
    {kThin, kThin, kThin, true, false, 0xFFFFFF, 0x000000},     // 17 Grid2
    {kHeavy, kThin, kHeavy, true, false, 0xFFFFFF, 0x000000},   // 18 Grid3
    {kDouble, kThin, kDouble, true, false, 0xFFFFFF, 0x000000}, // 19 Grid4
    {kThin, kThin, kThin, true, true, 0xD9D9D9, 0x000000},      // 20 Grid5
    {kHeavy, kThin, kHeavy, true, true, 0xBFBFBF, 0x000000},    // 21 Grid6
    {kThin, kThin, kThin, true, true, 0x595959, 0xFFFFFF},      // 22 Grid7
    {kHeavy, kThin, kHeavy, true, true, 0x1F3864, 0xFFFFFF},    // 23 Grid8
};

} // namespace

const WordTableLook& wordTableLook(int formatCode) {
    if (formatCode < 16 || formatCode > 23)
        return kLooks[0];
    return kLooks[formatCode - 15];
}

WordPageGeometry wordPageGeometry(WordOrientation orientation) {
    WordPageGeometry page;
    if (orientation == WordOrientation::Landscape) {
        // Landscape swaps the default width and height.
        std::swap(page.width, page.height);
        page.landscape = true;
    }
    return page;
}

std::vector<int> wordColumnWidths(const WordTable& table, int textWidth) {
    constexpr std::size_t kMinWeight = 4;
    constexpr std::size_t kMaxWeight = 40;
    const int columns = table.columnCount();
    // Each column's weight starts at 4 and rises to its longest line, capped at 40; a column that
    // has reached 40 skips its remaining cells.
    std::vector<std::size_t> weight(std::size_t(columns), kMinWeight);
    for (int row = 1; row <= table.rowCount(); ++row) {
        for (int column = 1; column <= columns; ++column) {
            std::size_t& w = weight[std::size_t(column - 1)];
            if (w == kMaxWeight)
                continue;
            const std::string_view text = table.cellText(row, column);
            std::size_t longest = 0;
            std::size_t start = 0;
            // Lines are split at each CR or LF; CR LF counts an empty line between the two marks,
            // which cannot raise the maximum.
            while (start <= text.size()) {
                const std::size_t mark = text.find_first_of("\r\n", start);
                const std::size_t end = mark == std::string_view::npos ? text.size() : mark;
                longest = std::max(longest, end - start);
                if (mark == std::string_view::npos)
                    break;
                start = mark + 1;
            }
            w = std::max(w, std::min(longest, kMaxWeight));
        }
    }
    std::size_t total = 0;
    for (const std::size_t w : weight)
        total += w;
    std::vector<int> widths(weight.size());
    int used = 0;
    std::size_t sofar = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Cumulative rounding: the widths add up to textWidth exactly.
        sofar += weight[i];
        // Example: weights 4, 10, 6 (total 20) on a width of 9000 give edges 1800, 6300 and 9000,
        // so the widths are 1800, 4500 and 2700. The products are taken in long long so they do
        // not overflow int.
        const int edge = int((long long)textWidth * (long long)sofar / (long long)total);
        widths[i] = edge - used;
        used = edge;
    }
    return widths;
}
