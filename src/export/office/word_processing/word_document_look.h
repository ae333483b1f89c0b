#pragma once

#include "export/office/word_processing/word_document.h"

#include <cstdint>
#include <vector>

// The look of a table for each table-format code, shared by the .docx and
// the RTF writer. Every format draws all cell borders; the richer ones add a
// heavier outer border, a heavier line under the title row and a shaded title
// row:
//
// | Code | Word's name | Outer border | Inner | Under titles | Title row           |
// |------|-------------|--------------|-------|--------------|---------------------|
// |   0  | (none)      | 0.5 pt       | 0.5pt | 0.5 pt       | plain               |
// |  16  | Grid1       | 0.5 pt       | 0.5pt | 0.5 pt       | plain               |
// |  17  | Grid2       | 0.5 pt       | 0.5pt | 0.5 pt       | bold                |
// |  18  | Grid3       | 1.5 pt       | 0.5pt | 1.5 pt       | bold                |
// |  19  | Grid4       | double       | 0.5pt | double       | bold                |
// |  20  | Grid5       | 0.5 pt       | 0.5pt | 0.5 pt       | bold on D9D9D9      |
// |  21  | Grid6       | 1.5 pt       | 0.5pt | 1.5 pt       | bold on BFBFBF      |
// |  22  | Grid7       | 0.5 pt       | 0.5pt | 0.5 pt       | bold white on 595959|
// |  23  | Grid8       | 1.5 pt       | 0.5pt | 1.5 pt       | bold white on 1F3864|
// (Grid1 is wdTableFormatGrid1 = 16, and so on; "double" is two 0.5 pt
// lines; code 0 is a table that was never formatted.)
//
// Widths are in eighths of a point (the .docx unit; RTF takes twips,
// eighths * 5 / 2). Colours are 0xRRGGBB.

enum class WordBorderLine { Single, Double };

struct WordBorder {
    WordBorderLine line = WordBorderLine::Single;
    int eighths = 4; // width in eighths of a point

    int twips() const { return eighths * 5 / 2; }
    bool operator==(const WordBorder&) const = default;
};

struct WordTableLook {
    WordBorder outer;      // around the table
    WordBorder inner;      // between cells
    WordBorder underTitle; // between the title row and the first data row
    bool titleBold = false;
    bool titleShaded = false;
    std::uint32_t titleShade = 0xFFFFFF; // fill of the title cells when titleShaded
    std::uint32_t titleColor = 0x000000; // text colour of the title cells
};

// The look of a table-format code; a code outside 16..23 gives the look of
// code 0.
const WordTableLook& wordTableLook(int formatCode);

// Page geometry in twips (1/1440 inch): A4 paper (11906 x 16838) with 1 cm
// (567) margins all round; landscape swaps width and height. The margins are
// narrow because the documents are wide tables: a price list of 13 columns
// needs every centimetre of an A4 page (word_table_layout.h).
struct WordPageGeometry {
    int width = 11906;
    int height = 16838;
    int margin = 567;
    bool landscape = false;

    int textWidth() const { return width - 2 * margin; }
    int textHeight() const { return height - 2 * margin; }
};

WordPageGeometry wordPageGeometry(WordOrientation orientation);
