#include "export/office/word_processing/word_document_look.h"

#include <utility>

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
        std::swap(page.width, page.height);
        page.landscape = true;
    }
    return page;
}
