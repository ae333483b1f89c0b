/*
 * Unit tests for WordDocument and WordTable that need no writer. A document is an ordered list of
 * blocks, each a paragraph or a table, read through blocks(), paragraph(index) and table(index).
 * appendText writes into the paragraph that ends the document and opens a new paragraph at each
 * line end, so text appended after addTable lands behind the table. Table cells are addressed from
 * (1, 1) and throw WordDocumentError outside the table. All cell texts share one arena that
 * insertAfter appends to, and the tests check that any order of appends keeps every cell intact.
 */
#include "export/office/word_processing/word_document.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The document's blocks as a short text: "T" for a table, the paragraph's
// text in brackets otherwise, e.g. "T [Date x]".
std::string outline(const WordDocument& document) {
    std::string out;
    for (const auto& block : document.blocks()) {
        if (!out.empty())
            out += ' ';
        // For a paragraph block, index selects its text through paragraph(). A table prints only
        // as T; its contents are checked elsewhere.
        if (block.kind == WordDocument::Block::Kind::Table)
            out += 'T';
        else
            out += "[" + document.paragraph(block.index) + "]";
    }
    return out;
}

// A fresh document already holds one empty paragraph, so its outline is "[]" and not "".
TEST(WordDocumentTest, NewDocumentHasDefaultsAndOneEmptyParagraph) {
    WordDocument document;
    EXPECT_EQ(document.fontName(), WordDocument::kDefaultFontName);
    EXPECT_EQ(document.fontSize(), WordDocument::kDefaultFontSize);
    EXPECT_EQ(document.orientation(), WordOrientation::Portrait);
    EXPECT_EQ(outline(document), "[]");
    EXPECT_EQ(document.tableCount(), 0u);
}

// The exporter adds the table to the new, empty document and then appends
// the date text after the whole document: the text must follow the table.
TEST(WordDocumentTest, TextAppendedAfterTableFollowsIt) {
    WordDocument document;
    document.addTable(2, 3);
    document.appendText("Date 2024-01-02 10:11:12");
    EXPECT_EQ(outline(document), "T [Date 2024-01-02 10:11:12]");
}

TEST(WordDocumentTest, TableAddedAfterTextComesAfterIt) {
    WordDocument document;
    document.appendText("Intro");
    // Intro already fills the paragraph, so the table goes after it and the next append lands in a
    // new paragraph behind the table.
    document.addTable(1, 1);
    document.appendText("After");
    EXPECT_EQ(outline(document), "[Intro] T [After]");
}

TEST(WordDocumentTest, TwoTablesInARowKeepTheirOrder) {
    WordDocument document;
    WordTable& first = document.addTable(1, 1);
    WordTable& second = document.addTable(1, 2);
    // Writing through first after second was added checks that first still refers to table 0.
    first.insertAfter(1, 1, "first");
    EXPECT_EQ(outline(document), "T T []");
    EXPECT_EQ(document.table(0).cellText(1, 1), "first");
    EXPECT_EQ(&document.table(1), &second);
}

// The reference from addTable must stay valid while 50 more tables are added and after the
// document is moved. The write at the end goes through the old reference and must reach
// moved.table(0).
TEST(WordDocumentTest, TableReferenceSurvivesMoreTablesAndAMove) {
    WordDocument document;
    WordTable& table = document.addTable(2, 2);
    for (int i = 0; i < 50; ++i)
        document.addTable(1, 1);
    table.insertAfter(2, 2, "kept");
    WordDocument moved(std::move(document));
    table.insertAfter(2, 2, "!");
    EXPECT_EQ(moved.table(0).cellText(2, 2), "kept!");
}

// appends go to appendText in order. outline is the outline expected afterwards, and name labels
// the generated test.
struct AppendCase {
    const char* name;
    std::vector<std::string> appends;
    const char* outline;
};

class WordDocumentAppendTest : public testing::TestWithParam<AppendCase> {};

TEST_P(WordDocumentAppendTest, SplitsParagraphsAtLineEnds) {
    WordDocument document;
    for (const auto& text : GetParam().appends)
        document.appendText(text);
    EXPECT_EQ(outline(document), GetParam().outline);
}

// \r, \n and \r\n each end a paragraph, but \n followed by \r is two marks with an empty paragraph
// between. A trailing mark leaves an empty last paragraph that the next append fills, and tabs
// stay in the text.
INSTANTIATE_TEST_SUITE_P(LineEnds, WordDocumentAppendTest,
                         testing::Values(AppendCase{"Plain", {"abc"}, "[abc]"},
                                         AppendCase{"TwoAppendsJoin", {"ab", "cd"}, "[abcd]"},
                                         AppendCase{"CarriageReturn", {"a\rb"}, "[a] [b]"},
                                         AppendCase{"LineFeed", {"a\nb"}, "[a] [b]"},
                                         AppendCase{"CrLfIsOneMark", {"a\r\nb"}, "[a] [b]"},
                                         AppendCase{"LfCrIsTwoMarks", {"a\n\rb"}, "[a] [] [b]"},
                                         AppendCase{"TrailingMark", {"a\r"}, "[a] []"},
                                         AppendCase{"MarkThenAppend", {"a\r", "b"}, "[a] [b]"},
                                         AppendCase{"EmptyAppend", {""}, "[]"},
                                         AppendCase{"TabStays", {"a\tb"}, "[a\tb]"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    int row;
    int column;
};

class WordTableAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(WordTableAddressTest, OutsideTheTableIsRefused) {
    // A 3 by 2 table, so each case lies just outside it by row, by column or both.
    WordTable table(3, 2);
    const AddressCase& c = GetParam();
    try {
        table.insertAfter(c.row, c.column, "x");
        FAIL() << "no error for (" << c.row << ", " << c.column << ")";
    } catch (const WordDocumentError& e) {
        // The exact message is checked, not only the exception type.
        EXPECT_STREQ(e.what(), "The requested member of the collection does not exist");
    }
    EXPECT_THROW(table.cellText(c.row, c.column), WordDocumentError);
}

INSTANTIATE_TEST_SUITE_P(Addresses, WordTableAddressTest,
                         testing::Values(AddressCase{"RowZero", 0, 1},
                                         AddressCase{"ColumnZero", 1, 0},
                                         AddressCase{"RowPastEnd", 4, 1},
                                         AddressCase{"ColumnPastEnd", 1, 3},
                                         AddressCase{"Negative", -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both bounds are inclusive and 1-based, and a cell never written reads as empty.
TEST(WordTableTest, CornersAreAddressable) {
    WordTable table(3, 2);
    table.insertAfter(1, 1, "a");
    table.insertAfter(3, 2, "z");
    EXPECT_EQ(table.cellText(1, 1), "a");
    EXPECT_EQ(table.cellText(3, 2), "z");
    EXPECT_EQ(table.cellText(2, 1), "");
}

// Rows and columns must be at least 1, and columns at most kMaxColumns.
TEST(WordTableTest, SizeLimits) {
    EXPECT_THROW(WordTable(0, 1), WordDocumentError);
    EXPECT_THROW(WordTable(1, 0), WordDocumentError);
    EXPECT_THROW(WordTable(1, WordTable::kMaxColumns + 1), WordDocumentError);
    EXPECT_NO_THROW(WordTable(1, WordTable::kMaxColumns));
    WordDocument document;
    // The refused table must add no block, so the outline keeps only the first paragraph.
    EXPECT_THROW(document.addTable(1, 64), WordDocumentError);
    EXPECT_EQ(outline(document), "[]") << "a refused table leaves no trace";
}

// Appending to a cell that is not the last one written must not overwrite
// the text of the cells written after it (they share one arena).
TEST(WordTableTest, AppendToEarlierCellKeepsLaterCells) {
    WordTable table(2, 2);
    table.insertAfter(1, 1, "one");
    table.insertAfter(1, 2, "two");
    table.insertAfter(1, 1, "+more");
    table.insertAfter(1, 2, "+again");
    table.insertAfter(2, 1, "three");
    // Cell (1,1) is appended to after (1,2) and (2,1) have grown, so its text is not the last in
    // the arena.
    table.insertAfter(1, 1, "!");
    EXPECT_EQ(table.cellText(1, 1), "one+more!");
    EXPECT_EQ(table.cellText(1, 2), "two+again");
    EXPECT_EQ(table.cellText(2, 1), "three");
}

TEST(WordTableTest, AppendingAnotherCellsTextCopiesIt) {
    WordTable table(1, 2);
    table.insertAfter(1, 1, std::string(1000, 'a'));
    // The view points into the table's own storage, which grows meanwhile.
    table.insertAfter(1, 2, table.cellText(1, 1));
    // Source and destination are the same cell. The expected 2000 bytes are the 1000 bytes as read
    // before the append, written once more.
    table.insertAfter(1, 1, table.cellText(1, 1));
    EXPECT_EQ(table.cellText(1, 2), std::string(1000, 'a'));
    EXPECT_EQ(table.cellText(1, 1), std::string(2000, 'a'));
}

// The table against a plain model (a string a cell) under appends in any
// order: rows written anew, cells appended to twice, texts that are views of
// the table's own cells, lengths that need 1 to 3 length bytes, and enough
// text to fill several storage blocks.
TEST(WordTableTest, AnyOrderOfAppendsKeepsEveryCell) {
    constexpr int kRows = 60;
    constexpr int kColumns = 7;
    WordTable table(kRows, kColumns);
    std::vector<std::string> model(std::size_t(kRows * kColumns));
    std::uint32_t seed = 12345;
    // A linear congruential step with a fixed seed, so the 3000 steps repeat exactly on every run.
    // The 8 lowest bits are dropped before the modulo.
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // Maps a 1-based cell to its model string row by row: (2, 3) with 7 columns is index 1*7+2 =
    // 9.
    auto cell = [&](int row, int column) -> std::string& {
        return model[std::size_t((row - 1) * kColumns + (column - 1))];
    };
    std::vector<std::string_view> texts;
    for (int step = 0; step < 3000; ++step) {
        const int row = int(next(kRows)) + 1;
        const int column = int(next(kColumns)) + 1;
        std::string text;
        // kind 0 gives 20000 to 24999 bytes and kind 1 gives 130 to 229 bytes. Kind 2 copies
        // another cell's view, kind 3 adds a NUL, 0x80 and a tab to the step number, and kinds 4
        // to 9 give the step number alone.
        const std::uint32_t kind = next(10);
        if (kind == 0) {
            text.assign(20000 + next(5000), char('a' + next(26))); // 3 length bytes
        } else if (kind == 1) {
            text.assign(130 + next(100), char('A' + next(26))); // 2 length bytes
        } else if (kind == 2) {
            // A view of another cell's text, which the append may move.
            const int fromRow = int(next(kRows)) + 1;
            const int fromColumn = int(next(kColumns)) + 1;
            const std::string_view view = table.cellText(fromRow, fromColumn);
            ASSERT_EQ(view, cell(fromRow, fromColumn));
            // The model copies the view before insertAfter, because the append may move the bytes
            // the view points at.
            cell(row, column) += std::string(view);
            table.insertAfter(row, column, view);
            ASSERT_EQ(table.cellText(row, column), cell(row, column)) << "step " << step;
            continue;
        } else {
            // The explicit length 3 keeps the NUL and the two bytes after it, which a plain
            // literal would cut off.
            text = std::to_string(step) + (kind == 3 ? std::string("\0\x80\t", 3) : "");
        }
        cell(row, column) += text;
        table.insertAfter(row, column, text);
        ASSERT_EQ(table.cellText(row, column), cell(row, column)) << "step " << step;
    }
    // Each row is read both cell by cell and through rowTexts, which fills texts with one view per
    // column.
    for (int row = 1; row <= kRows; ++row) {
        table.rowTexts(row, texts);
        ASSERT_EQ(texts.size(), std::size_t(kColumns));
        for (int column = 1; column <= kColumns; ++column) {
            EXPECT_EQ(table.cellText(row, column), cell(row, column)) << row << "," << column;
            EXPECT_EQ(texts[std::size_t(column - 1)], cell(row, column)) << row << "," << column;
        }
    }
    // 2 << 20 is 2 MiB; about 300 of the 3000 steps add 20000 bytes or more each.
    EXPECT_GT(table.arenaBytes(), std::size_t(2) << 20) << "the texts span several blocks";
}

// Rows filled left to right, as the exporter fills them, leaving cells out:
// the cells after the last one filled read empty, in every row.
TEST(WordTableTest, RowsFilledLeftToRightWithGaps) {
    WordTable table(3000, 13);
    const std::string text(400, 'x'); // 3000 rows of 400 bytes fill blocks
    for (int row = 1; row <= 3000; ++row) {
        // column steps by 1 + row % 3. Row 1 fills 1, 3, ..., 13, row 2 fills 1, 4, 7, 10, 13, and
        // row 3 fills every column.
        for (int column = 1; column <= 13; column += 1 + row % 3)
            table.insertAfter(row, column,
                              std::to_string(row) + text.substr(0, std::size_t(column)));
    }
    std::vector<std::string_view> texts;
    for (int row = 1; row <= 3000; ++row) {
        table.rowTexts(row, texts);
        for (int column = 1; column <= 13; ++column) {
            // The same rule read back: a cell is filled when column - 1 is a multiple of the step.
            const bool filled = (column - 1) % (1 + row % 3) == 0;
            const std::string expected =
                filled ? std::to_string(row) + text.substr(0, std::size_t(column)) : "";
            ASSERT_EQ(texts[std::size_t(column - 1)], expected) << row << "," << column;
            ASSERT_EQ(table.cellText(row, column), expected) << row << "," << column;
        }
    }
}

TEST(WordTableTest, TextBytesAreKeptUnchanged) {
    WordTable table(1, 1);
    // The length 19 keeps the NUL and the "end" after it. The cell must return these bytes as
    // given, with no escaping of braces, backslash or line ends.
    const std::string bytes("K\xe4se \x80 \x81 {\\}\t\r\n\0end", 19);
    table.insertAfter(1, 1, bytes);
    EXPECT_EQ(table.cellText(1, 1), bytes);
}

// A new table starts at kNoFormat; codes 16 to 23 and 0 are accepted.
TEST(WordTableTest, FormatCodes) {
    WordTable table(1, 1);
    EXPECT_EQ(table.format(), WordTable::kNoFormat);
    for (int code = 16; code <= 23; ++code) {
        table.setFormat(code);
        EXPECT_EQ(table.format(), code);
    }
    table.setFormat(0);
    EXPECT_EQ(table.format(), 0);
    // Rejected codes throw and leave the last accepted code, here 0, in place.
    for (const int bad : {-1, 1, 15, 24, 42}) {
        EXPECT_THROW(table.setFormat(bad), WordDocumentError) << bad;
        EXPECT_EQ(table.format(), 0) << "a refused code leaves the format as it was";
    }
}

TEST(WordDocumentTest, FontNameValidation) {
    WordDocument document;
    // Spaces and a byte above 0x7F are accepted. An empty name or one holding ';', a line feed or
    // a tab throws and keeps the previous name.
    document.setFontName("MS Sans Serif");
    EXPECT_EQ(document.fontName(), "MS Sans Serif");
    document.setFontName("Caf\xe9");
    EXPECT_EQ(document.fontName(), "Caf\xe9");
    for (const char* bad : {"", "A;B", "A\nB", "A\tB"})
        EXPECT_THROW(document.setFontName(bad), WordDocumentError) << bad;
    EXPECT_EQ(document.fontName(), "Caf\xe9");
}

TEST(WordDocumentTest, FontSizeRange) {
    WordDocument document;
    // The size is a double, so 10.5 is kept as is. 0, 0.5, negatives, 1639 and NaN throw and keep
    // the previous size.
    document.setFontSize(8);
    EXPECT_EQ(document.fontSize(), 8.0);
    document.setFontSize(10.5);
    EXPECT_EQ(document.fontSize(), 10.5);
    for (const double bad : {0.0, 0.5, -8.0, 1639.0, std::nan("")})
        EXPECT_THROW(document.setFontSize(bad), WordDocumentError) << bad;
    EXPECT_EQ(document.fontSize(), 10.5);
}

} // namespace
