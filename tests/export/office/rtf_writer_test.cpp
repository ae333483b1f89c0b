#include "export/office/word_processing/rtf_writer.h"
#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_table_layout.h"
#include "word_test_support.h"

#include <gtest/gtest.h>

namespace {

// The RTF of a document, written to a memory stream.
std::string rtfOf(const WordDocument& document) {
    // open_memstream grows a buffer that the caller owns. data and size are valid only after
    // fclose flushes them, so the copy comes after fclose and the buffer is released with free.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&data, &size);
    // The third argument is the name used in error messages, as FailedStreamWriteIsAnError shows.
    writeRtf(document, stream, "memory");
    std::fclose(stream);
    std::string out(data, size);
    std::free(data);
    return out;
}

// A document of one paragraph holding text.
std::string rtfOfParagraph(const std::string& text) {
    // Arial ends up in the font table, and the default size writes \fs24 before the text.
    WordDocument document;
    document.setFontName("Arial");
    document.appendText(text);
    return rtfOf(document);
}

std::string goldenPath(const char* name) {
    // TRELM_TEST_DATA_DIR is a compile definition that names the directory holding the golden
    // files.
    return std::string(TRELM_TEST_DATA_DIR) + "/" + name;
}

// The small document pinned by data/rtf_small_table.rtf: a landscape price
// list of two rows in format 22 followed by the date.
WordDocument smallTable() {
    // Cells hold braces, a backslash, a CP1252 letter and another CP1252 byte, and cell (3, 2) is
    // left empty; any change in the writer's output bytes shows as a golden-file mismatch.
    WordDocument document;
    document.setFontName("Tahoma");
    document.setFontSize(8);
    document.setOrientation(WordOrientation::Landscape);
    WordTable& table = document.addTable(3, 3);
    document.appendText("Date 2024-05-17 14:03:59");
    table.setFormat(22);
    table.insertAfter(1, 1, "NUMMER");
    table.insertAfter(1, 2, "BEZEICHNUNG");
    table.insertAfter(1, 3, "UVP");
    table.insertAfter(2, 1, "1001");
    table.insertAfter(2, 2, "K\xe4se {mild} \\ 100g");
    table.insertAfter(2, 3, "2,49");
    table.insertAfter(3, 1, "1002");
    table.insertAfter(3, 3, "12,50 \x80");
    return document;
}

TEST(RtfWriterTest, SmallTableMatchesTheGoldenFile) {
    EXPECT_EQ(rtfOf(smallTable()), readFile(goldenPath("rtf_small_table.rtf")));
}

TEST(RtfWriterTest, HeaderDeclaresTheCodePageAndTheFont) {
    const std::string rtf = rtfOfParagraph("x");
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
                        "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n",
                        0),
              0u)
        << rtf;
}

TEST(RtfWriterTest, FontNameBytesAreEscaped) {
    WordDocument document;
    document.setFontName("Caf\xe9 {x}");
    EXPECT_NE(rtfOf(document).find("\\fcharset0 Caf\\'e9 \\{x\\};}}"), std::string::npos);
}

struct EscapeCase {
    const char* name;
    std::string text;
    std::string rtf; // what follows "\pard\plain\f0\fs24 "
};

class RtfEscapeTest : public testing::TestWithParam<EscapeCase> {};

// The writer ends the document with the paragraph and then CR LF, "}", CR LF, so each case's
// expected RTF is compared against the tail of the output.
TEST_P(RtfEscapeTest, TextIsEscaped) {
    const std::string rtf = rtfOfParagraph(GetParam().text);
    const std::string expected = "\\pard\\plain\\f0\\fs24 " + GetParam().rtf + "\r\n}\r\n";
    ASSERT_GE(rtf.size(), expected.size());
    EXPECT_EQ(rtf.substr(rtf.size() - expected.size()), expected) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Texts, RtfEscapeTest,
                         testing::Values(EscapeCase{"Plain", "Preis 12,50", "Preis 12,50"},
                                         EscapeCase{"Backslash", "a\\b", "a\\\\b"},
                                         EscapeCase{"Braces", "{x}", "\\{x\\}"},
                                         EscapeCase{"Umlaut", "K\xe4se", "K\\u228\\'e4se"},
                                         EscapeCase{"DigitAfterHexByte",
                                                    "\xe4"
                                                    "12",
                                                    "\\u228\\'e412"},
                                         EscapeCase{"Euro", "\x80", "\\u8364\\'80"},
                                         EscapeCase{"UndefinedByte", "\x81", "\\u129\\'81"},
                                         EscapeCase{"SharpS", "\xdf", "\\u223\\'df"},
                                         EscapeCase{"Tab", "a\tb", "a\\tab b"},
                                         EscapeCase{"ControlBytesDropped",
                                                    "a\x01\x1f\x7f"
                                                    "b",
                                                    "ab"},
                                         EscapeCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside tables, a line end closes the paragraph with \par and starts a new \pard paragraph with
// the same font settings.
TEST(RtfWriterTest, ParagraphMarksSeparateParagraphs) {
    const std::string rtf = rtfOfParagraph("one\r\ntwo");
    EXPECT_NE(rtf.find("\\pard\\plain\\f0\\fs24 one\\par\r\n\\pard\\plain\\f0\\fs24 two\r\n}"),
              std::string::npos)
        << rtf;
}

// Inside a cell, CR LF and lone LF both become \par but stay within the one cell, which \cell
// closes; \row ends the row.
TEST(RtfWriterTest, LineEndsInACellStayInTheCell) {
    WordDocument document;
    WordTable& table = document.addTable(1, 2);
    table.insertAfter(1, 1, "a\r\nb\nc");
    table.insertAfter(1, 2, "d");
    EXPECT_NE(rtfOf(document).find(" a\\par b\\par c\\cell d\\cell \\row\r\n"), std::string::npos);
}

struct SizeCase {
    const char* name;
    double points;
    const char* control;
};

class RtfFontSizeTest : public testing::TestWithParam<SizeCase> {};

// Sizes are written in half points, points times two: 10.5 gives \fs21, and 1638 gives \fs3276.
TEST_P(RtfFontSizeTest, SizeIsInHalfPoints) {
    WordDocument document;
    document.setFontSize(GetParam().points);
    document.appendText("x");
    EXPECT_NE(rtfOf(document).find(std::string("\\plain\\f0") + GetParam().control + " x"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RtfFontSizeTest,
                         testing::Values(SizeCase{"Eight", 8, "\\fs16"},
                                         SizeCase{"TenAndAHalf", 10.5, "\\fs21"},
                                         SizeCase{"Twelve", 12, "\\fs24"},
                                         SizeCase{"One", 1, "\\fs2"},
                                         SizeCase{"Largest", 1638, "\\fs3276"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Portrait writes paper and section sizes in twips with no landscape flags; landscape swaps the
// two values and adds \landscape and \lndscpsxn.
TEST(RtfWriterTest, OrientationSetsPaperAndSection) {
    WordDocument document;
    const std::string portrait = rtfOf(document);
    EXPECT_NE(portrait.find("\\paperw11906\\paperh16838"), std::string::npos);
    EXPECT_NE(portrait.find("\\pgwsxn11906\\pghsxn16838"), std::string::npos);
    EXPECT_EQ(portrait.find("\\landscape"), std::string::npos);
    EXPECT_EQ(portrait.find("\\lndscpsxn"), std::string::npos);

    document.setOrientation(WordOrientation::Landscape);
    const std::string landscape = rtfOf(document);
    EXPECT_NE(landscape.find("\\paperw16838\\paperh11906"), std::string::npos);
    EXPECT_NE(landscape.find("\\landscape"), std::string::npos);
    EXPECT_NE(landscape.find("\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906"), std::string::npos);
}

// Format 16 gives every cell a thin \brdrw10 border on all four sides. \cellx values are right
// edges measured from the table's left, so the second is the sum of both widths. The title row has
// the same cells plus \trhdr, and the data row follows its own \trowd.
TEST(RtfWriterTest, TableRowFragment) {
    WordDocument document;
    WordTable& table = document.addTable(2, 2);
    table.setFormat(16);
    table.insertAfter(1, 1, "A");
    table.insertAfter(1, 2, "B");
    table.insertAfter(2, 1, "1");
    table.insertAfter(2, 2, "2");
    const std::vector<int> widths = wordDocumentLayout(document).tables.at(0).widths;
    ASSERT_EQ(widths.size(), 2u);
    const std::string edges = "\\cellx" + std::to_string(widths[0]);
    const std::string right = "\\cellx" + std::to_string(widths[0] + widths[1]);
    const std::string thin = "\\brdrs\\brdrw10";
    const std::string cell =
        "\\clbrdrt" + thin + "\\clbrdrl" + thin + "\\clbrdrb" + thin + "\\clbrdrr" + thin;
    const std::string data = "\\trowd\\trgaph40\\trleft0" + cell + edges + cell + right +
                             "\r\n\\pard\\intbl\\plain\\f0\\fs24 1\\cell 2\\cell \\row\r\n";
    const std::string rtf = rtfOf(document);
    EXPECT_NE(rtf.find(data), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\trowd\\trgaph40\\trleft0\\trhdr" + cell + edges), std::string::npos)
        << "the title row repeats on every page";
    EXPECT_NE(rtf.find("\\row\r\n\\pard\\plain\\f0\\fs24 \r\n}\r\n"), std::string::npos)
        << "an empty paragraph ends the document after the table";
}

// The negative indent goes into \trleft and moves every \cellx edge by the same amount.
TEST(RtfWriterTest, WideTableTurnsThePageAndReachesIntoTheMargins) {
    WordDocument document;
    document.setFontSize(24);
    WordTable& table = document.addTable(2, 13);
    for (int column = 1; column <= 13; ++column)
        table.insertAfter(2, column, "4006381333931");
    const WordTableLayout layout = wordDocumentLayout(document).tables.at(0);
    ASSERT_LT(layout.indent, 0);
    const std::string rtf = rtfOf(document);
    EXPECT_NE(rtf.find("\\paperw16838\\paperh11906"), std::string::npos);
    EXPECT_NE(rtf.find("\\trleft" + std::to_string(layout.indent)), std::string::npos);
    EXPECT_NE(rtf.find("\\cellx" + std::to_string(layout.indent + layout.widths[0])),
              std::string::npos)
        << "cell edges start at the table's left edge";
}

// Counts the occurrences of `what` in `text`.
std::size_t countOf(const std::string& text, const std::string& what) {
    // Searching again from at + 1 also counts overlapping matches.
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct DefinitionCase {
    const char* name;
    int rows;
    int format;
    std::size_t definitions; // \trowd in each page's table
};

class RtfRowDefinitionTest : public testing::TestWithParam<DefinitionCase> {};

// Each row repeated its definition, 13 cells of four borders each: 1.5 KB a
// row, 444 MB for 300,000 rows, which word processors struggled to open.
TEST_P(RtfRowDefinitionTest, RowDefinitionIsWrittenOnlyWhereTheLookChanges) {
    // Each page's table repeats the title row, so \row marks and \intbl paragraphs total rows +
    // pages - 1. \trhdr appears once per page, and \page\par separates the pages.
    const DefinitionCase& c = GetParam();
    WordDocument document;
    WordTable& table = document.addTable(c.rows, 3);
    table.setFormat(c.format);
    for (int row = 1; row <= c.rows; ++row)
        table.insertAfter(row, 1, std::to_string(row));
    const std::string rtf = rtfOf(document);
    // A table longer than a page is a table a page, each with the titles.
    const std::size_t pages = wordPageStarts(document, wordDocumentLayout(document), 0).size() + 1;
    // The 200-row cases must really span pages for the per-page counts to test anything.
    if (c.rows > 100)
        EXPECT_GT(pages, 1u);
    EXPECT_EQ(countOf(rtf, "\\trowd"), c.definitions * pages) << rtf;
    EXPECT_EQ(countOf(rtf, "\\row\r\n"), std::size_t(c.rows) + pages - 1) << "every row is there";
    EXPECT_EQ(countOf(rtf, "\\intbl"), std::size_t(c.rows) + pages - 1);
    EXPECT_EQ(countOf(rtf, "\\trhdr"), pages);
    EXPECT_EQ(countOf(rtf, "\\page\\par"), pages - 1);
}

// With format 18, the titles, the first data row and the last data row differ in borders and the
// middle rows share one definition, which makes 4; two or three rows need fewer. Thin-grid and
// unformatted tables need one definition for the titles and one for all data rows.
INSTANTIATE_TEST_SUITE_P(Tables, RtfRowDefinitionTest,
                         testing::Values(DefinitionCase{"TitlesOnly", 1, 18, 1},
                                         DefinitionCase{"OneDataRow", 2, 18, 2},
                                         DefinitionCase{"TwoDataRows", 3, 18, 3},
                                         DefinitionCase{"ManyRowsHeavyFrame", 200, 18, 4},
                                         // Thin lines all round: every data row looks the same.
                                         DefinitionCase{"ManyRowsThinGrid", 200, 16, 2},
                                         DefinitionCase{"ManyRowsNoFormat", 200, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The RTF of a 13-column table of `rows` data rows, every cell "12345".
std::string rtfOfFiveDigitRows(int rows) {
    // Only data rows get text; the title row stays empty.
    WordDocument document;
    WordTable& table = document.addTable(rows + 1, 13);
    table.setFormat(18);
    for (int row = 2; row <= rows + 1; ++row) {
        for (int column = 1; column <= 13; ++column)
            table.insertAfter(row, column, "12345");
    }
    return rtfOf(document);
}

TEST(RtfWriterTest, MiddleRowsCostTheirTextAndTheCellMarks) {
    // Both tables on one page (a page's table has its own titles and row
    // definitions).
    const std::string longer = rtfOfFiveDigitRows(20);
    ASSERT_EQ(longer.find("\\page"), std::string::npos);
    // Subtracting the 10-row rendering from the 20-row one cancels the header, titles, row
    // definitions and ending, leaving ten middle rows; for example 26 + 143 + 6 = 175 bytes each.
    const std::size_t perRow = (longer.size() - rtfOfFiveDigitRows(10).size()) / 10;
    // \pard\intbl\plain\f0\fs24 and a blank, 13 x (5 digits and "\cell "),
    // "\row" CR LF.
    EXPECT_EQ(perRow, 26u + 13u * 11u + 6u);
}

TEST(RtfWriterTest, HeavyFormatFramesTheTableAndUnderlinesTheTitles) {
    WordDocument document;
    // Three empty rows: titles, a first data row and a last data row, each with its own border
    // set.
    WordTable& table = document.addTable(3, 1);
    table.setFormat(18);
    const std::string rtf = rtfOf(document);
    const std::string heavy = "\\brdrs\\brdrw30";
    const std::string thin = "\\brdrs\\brdrw10";
    // Title row: heavy top (outer) and heavy bottom (line under the titles).
    EXPECT_NE(rtf.find("\\trhdr\\clbrdrt" + heavy + "\\clbrdrl" + heavy + "\\clbrdrb" + heavy),
              std::string::npos);
    // First data row: heavy top under the titles, thin bottom.
    EXPECT_NE(rtf.find("\\trleft0\\clbrdrt" + heavy + "\\clbrdrl" + heavy + "\\clbrdrb" + thin),
              std::string::npos);
    // Last row: thin top, heavy bottom (outer).
    EXPECT_NE(rtf.find("\\trleft0\\clbrdrt" + thin + "\\clbrdrl" + heavy + "\\clbrdrb" + heavy),
              std::string::npos);
}

// Format 23 adds a colour-table entry, \clcbpat on the two title cells only, before the first
// \row, and bold title text in colour 2.
TEST(RtfWriterTest, ShadedFormatFillsTheTitleCellsOnly) {
    WordDocument document;
    WordTable& table = document.addTable(2, 2);
    table.setFormat(23);
    table.insertAfter(1, 1, "T");
    const std::string rtf = rtfOf(document);
    EXPECT_NE(rtf.find("\\red31\\green56\\blue100;"), std::string::npos);
    const std::size_t first = rtf.find("\\clcbpat6");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(rtf.find("\\clcbpat6", first + 1), std::string::npos) << "both title cells";
    EXPECT_LT(rtf.find("\\clcbpat6", first + 1), rtf.find("\\row"));
    EXPECT_NE(rtf.find("\\plain\\f0\\fs24\\b\\cf2 T\\cell"), std::string::npos);
}

// Unescaped braces must pair up, or readers drop the rest of the document.
TEST(RtfWriterTest, BracesBalanceWhateverTheText) {
    // Unbalanced braces and backslashes go into a paragraph and a cell. The scan skips the
    // character after each backslash, which passes over escaped braces and control words, and
    // tracks depth until the outermost group closes.
    WordDocument document = smallTable();
    document.appendText("}}}{{\\{\\");
    document.table(0).insertAfter(3, 2, "{\\}\\\\}");
    const std::string rtf = rtfOf(document);
    int depth = 0;
    std::size_t closedAt = std::string::npos;
    for (std::size_t i = 0; i < rtf.size() && closedAt == std::string::npos; ++i) {
        if (rtf[i] == '\\') {
            ++i; // the escaped character or the first letter of a control word
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        if (rtf[i] == '}' && --depth == 0)
            closedAt = i;
    }
    // The outer group must close at the final "}", which sits three bytes from the end, before the
    // closing CR LF.
    EXPECT_EQ(closedAt, rtf.size() - 3) << "the outer group ends with the document";
    EXPECT_EQ(depth, 0);
}

TEST(RtfWriterTest, FailedStreamWriteIsAnError) {
    // Writes to /dev/full fail, and writeRtf must report that as a WordDocumentError whose message
    // starts with the name it was given.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "/dev/full is not available";
    WordDocument document = smallTable();
    try {
        writeRtf(document, full, "target.doc");
        FAIL() << "no error";
    } catch (const WordDocumentError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot write file target.doc: ", 0), 0u) << e.what();
    }
    std::fclose(full);
}

TEST(RtfWriterTest, SavedFileEqualsTheStreamOutput) {
    // The path overload writes the same bytes as the stream overload and leaves only the target
    // file in the directory.
    TempDir dir;
    const std::string path = dir.file("list.doc");
    writeRtf(smallTable(), path);
    EXPECT_EQ(readFile(path), rtfOf(smallTable()));
    EXPECT_EQ(listing(dir), "list.doc");
}

} // namespace
