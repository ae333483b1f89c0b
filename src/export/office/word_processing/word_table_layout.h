#pragma once

#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_document_look.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

// How the built-in word processor lays a document's tables out on the page:
// each column as wide as its widest text at the document's font, numbers and
// codes never broken inside, titles broken only between words while the page
// has room for that, and the columns that wrap (descriptions, titles of
// several words) taking the room that is left.
//
// Measures. Texts are measured with the glyph widths of word_glyph_widths.h
// at the document's font size, the title row (row 1) in bold when the table's
// look sets it bold. Of every cell:
//   word    its widest run without a blank, TAB or line end: a number, a
//           code, one word of a description. Word processors break a line
//           only at a blank, so a column narrower than a word breaks that
//           word inside.
//   number  its widest word without a letter (prices, codes, quantities):
//           such a word is never broken
//   line    its widest line (lines end at CR, LF or CR LF).
// A word counts at most a third of the text width, so one long unbroken text
// (a garbled line, a link) cannot push every other column off the page; such
// a text breaks inside.
//
// Per column, each measure plus kWordCellRoom:
//   hard     the widest word of the data rows (rows 2 on): words whole
//   soft     hard or the widest word of the title, the wider: titles whole
//            words too
//   natural  the widest line of any cell of the column, at least soft: every
//            cell on one line
//   floor    the widest number of the data rows, and at least
//            kWordBrokenWordEms ems where a column has longer words: the
//            narrowest the column gets
//
// Sharing the text width W, the first case that holds:
//   1. sum natural <= W: natural widths; the rest of W in proportion to them.
//   2. sum soft <= W: soft widths; the rest to the columns that wrap, in
//      proportion to natural - soft.
//   3. sum hard <= W: titles break, the longest first: starting from soft,
//      the column whose title takes the most room beyond hard gets one more
//      title line (a title in k lines needs 1/k of its widest word plus one
//      em for the uneven break, at least hard), until the widths fit; short
//      titles stay whole. The rest to the columns that wrap, in proportion
//      to natural - width.
//   4. sum hard > W (words wider than the page allows, such as long German
//      compounds in a description): words break inside, those of the
//      columns that wrap (descriptions) first, then those of the other text
//      columns: the widest of them are lowered to one common width, each to
//      its floor at most, until the widths add up to W. Titles break where
//      their column is narrower. Numbers stay whole. So every column stays
//      on the page, unless even the floors are wider than W: then the table
//      runs past the margins at its floors, moved left by half of what it
//      is wider than W (at most the left margin), so both margins give up
//      the same room.
// In cases 1 to 3, and in case 4 when the floors fit, the widths add up to W
// exactly. Every width is > 0.
//
// Page. A document asked for portrait is laid out landscape when one of its
// tables cannot show its numbers and whole title words across the portrait
// page (case 3 or 4 there): 13 price-list columns at 12 pt need about 1,000
// pt, and a portrait A4 page has 539 pt between 1 cm margins, where titles
// would break into a column of single letters. Landscape gives those titles
// two lines. Documents that fit stay as asked; the document's own
// orientation() keeps the value that was assigned.
//
// Pages. A table longer than a page is written as one table a page, each
// beginning with the title row, with a page break between them: readers lay
// one table over hundreds of pages out far slower than the same rows as one
// table a page (LibreOffice takes minutes where it takes seconds, and the
// time grows faster than the rows). Where a page is full follows from each
// row's height estimated from its texts: every cell's text wrapped at blanks
// in its column (a word wider than the column broken inside, as readers do),
// kWordLinePercent of an em a line, and the borders. The estimate errs on the
// high side (a line of the faces readers show takes 1.15 to 1.21 em, and
// readers also break after hyphens), so a page's table ends a little above
// the bottom margin rather than spilling a few rows over onto a page of their
// own. The title row keeps its "repeat on every page" mark, so a table that
// runs over anyway shows its titles on the next page too.
//
// Cost: the data rows' measures are kept by the table as its cells are
// filled (WordTable::dataExtents()); a pass over the cells, a table look-up a
// byte, only when a cell was appended to twice.

// Space between a cell's border and its text, left and right, in twips
// (2 pt): the RTF \trgaph and the .docx cell margins.
inline constexpr int kWordCellPadding = 40;

// The narrowest a column of text gets when its words break inside, in ems:
// a long compound then breaks into pieces of a few letters.
inline constexpr int kWordBrokenWordEms = 2;

// Room a column needs beside its text: the padding on both sides and 1.5 pt
// for the border lines (readers that draw a border inside the cell) and the
// rounding of glyph positions.
inline constexpr int kWordCellRoom = 2 * kWordCellPadding + 30;

// A font size in points as the writers give it: in half points, rounded.
inline int wordFontHalfPoints(double points) {
    return static_cast<int>(std::lround(points * 2));
}

// A line of text as the page estimate counts it, in percent of the font
// size: above the line height of the faces readers use.
inline constexpr int kWordLinePercent = 122;

// Height the page estimate keeps free for the paragraph between two tables
// of a page each (a page break in a line of 1 pt), in twips: once at the
// bottom of the page it ends and once at the top of the next.
inline constexpr int kWordPageBreakRoom = 2 * 20;

// The widest word and the widest line of a text, in glyph units at one em =
// kWordGlyphUnitsPerEm (word_glyph_widths.h).
struct WordTextExtent {
    std::uint64_t word = 0;
    std::uint64_t numberWord = 0; // the widest word without a letter
    std::uint64_t line = 0;
};

// The extent of a Windows-1252 text; TAB counts as four blanks and breaks
// like a blank; other control bytes count nothing. Letters are A-Z, a-z and
// the accented letters of Windows-1252.
WordTextExtent wordTextExtent(std::string_view text, bool bold);

// Glyph units at the font size (in half points) converted to twips, rounded
// up; at most 2^28 (a line of about 2,000 km, so sums stay in range).
int wordTwipsOfUnits(std::uint64_t units, int fontHalfPoints);

// The measures of one column in twips, text only (no cell room).
struct WordColumnExtent {
    int dataWord = 0;       // widest word of the data rows
    int dataNumberWord = 0; // widest word without a letter of the data rows
    int titleWord = 0;      // widest word of the title
    int line = 0;           // widest line of any cell
};

// Measures every column of the table in one pass over its cells.
// REQUIRES: 0 < fontHalfPoints <= 3276.
std::vector<WordColumnExtent> wordMeasureColumns(const WordTable& table, int fontHalfPoints,
                                                 bool boldTitles);

// Shares textWidth out among measured columns (cases 1 to 4 above); the
// widths in twips. REQUIRES: textWidth > 0.
std::vector<int> wordShareColumns(const std::vector<WordColumnExtent>& columns, int textWidth,
                                  int fontHalfPoints);

// The lines a Windows-1252 text takes in a column whose text is `room`
// glyph units wide: each paragraph (CR, LF or CR LF ends one) wrapped at
// blanks and TABs (as wordTextExtent() counts them), a word wider than the
// room broken inside, blanks at a line's end not counted. At least 1.
int wordTextLines(std::string_view text, std::uint64_t room, bool bold);

// Height of one line of text in twips at the font size (in half points),
// as the page estimate counts it.
int wordLineTwips(int fontHalfPoints);

// Measure and share in one call.
std::vector<int> wordColumnWidths(const WordTable& table, int textWidth, int fontHalfPoints,
                                  bool boldTitles);

// The table's left edge relative to the left margin, in twips: 0 when the
// widths fit the text width, else minus half the excess, reaching at most
// `margin` into the left margin (case 4 above).
int wordTableIndent(const std::vector<int>& widths, int textWidth, int margin);

// One table as the writers set it.
struct WordTableLayout {
    std::vector<int> widths; // twips, one a column
    int indent = 0;          // left edge relative to the left margin, twips
    // Twips of the page the table begins on taken by what comes before it.
    int usedAbove = 0;
};

// Follows a table's rows down the pages (see Pages above) as a writer goes
// through them: which data rows begin a new page's table. Costs a look at
// each cell's text; only the cells of columns whose widest line does not fit
// (or with a line end) are wrapped.
class WordPageBreaker {
public:
    // The table as laid out (`widths`), beginning `usedAbove` twips down a
    // page whose text is `pageHeight` twips high. REQUIRES: table, widths
    // outlive the breaker; 0 < fontHalfPoints <= 3276.
    WordPageBreaker(const WordTable& table, const std::vector<int>& widths, int fontHalfPoints,
                    int pageHeight, int usedAbove);

    // Whether the next data row, whose texts are `texts` (rows 2 on, in
    // order, as WordTable::rowTexts gives them), begins a new page's table.
    bool breaksBefore(const std::vector<std::string_view>& texts);

    // Twips of the last page taken by the rows seen so far.
    int used() const;

private:
    int rowHeight(const std::vector<std::string_view>& texts, bool bold, int borders) const;

    std::vector<std::uint64_t> m_rooms; // text width of each column, glyph units
    std::vector<bool> m_fits;           // every data cell's lines fit their column
    int m_lineTwips;
    int m_rowBorders;
    int m_titleHeight;
    int m_pageHeight;
    int m_used;
    int m_rowsOnPage = 0;
};

// The data rows (row numbers 3 on, ascending) that begin a new page's table
// for a table laid out with `widths` that begins `used` twips down a page
// whose text is `pageHeight` twips high; `used` is updated to where the
// table ends on its last page. Empty when the table ends on its first page.
std::vector<int> wordPageStarts(const WordTable& table, const std::vector<int>& widths,
                                int fontHalfPoints, int pageHeight, int& used);

// The whole document as the writers set it: the page and each table, in the
// order of WordDocument::table().
struct WordDocumentLayout {
    WordPageGeometry page;
    std::vector<WordTableLayout> tables;
};

WordDocumentLayout wordDocumentLayout(const WordDocument& document);

// wordPageStarts() of the document's table `index` as laid out.
std::vector<int> wordPageStarts(const WordDocument& document, const WordDocumentLayout& layout,
                                std::size_t index);
