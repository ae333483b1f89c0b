#include "export/office/word_processing/word_document_look.h"
#include "export/office/word_processing/word_glyph_widths.h"
#include "export/office/word_processing/word_table_layout.h"
#include "word_price_list_fixture.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

std::uint64_t units(std::string_view text, bool bold = false) {
    std::uint64_t sum = 0;
    const auto& glyphs = bold ? kWordGlyphWidthsBold : kWordGlyphWidthsRegular;
    for (const char c : text)
        sum += glyphs[static_cast<unsigned char>(c)];
    return sum;
}

long long total(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0LL);
}

// The room a text needs in a column at 12 pt: its width plus the cell's.
int room(std::string_view text, bool bold = false) {
    return wordTwipsOfUnits(units(text, bold), 24) + kWordCellRoom;
}

TEST(WordGlyphWidthsTest, KnownAdvancesOfTheFont) {
    // DejaVu Sans: every digit 1303/2048 em, the blank 651, 'W' 2025; the
    // bold face is wider.
    for (char digit = '0'; digit <= '9'; ++digit)
        EXPECT_EQ(kWordGlyphWidthsRegular[static_cast<unsigned char>(digit)], 1303) << digit;
    EXPECT_EQ(kWordGlyphWidthsRegular[' '], 651);
    EXPECT_EQ(kWordGlyphWidthsRegular['W'], 2025);
    EXPECT_GT(kWordGlyphWidthsBold['W'], kWordGlyphWidthsRegular['W']);
    EXPECT_GT(kWordGlyphWidthsRegular[0xE4], 0) << "umlauts have a width";
    EXPECT_EQ(kWordGlyphWidthsRegular['\n'], 0);
}

struct ExtentCase {
    const char* name;
    std::string text;
    std::string word; // the widest word
    std::string line; // the widest line
};

class WordTextExtentTest : public testing::TestWithParam<ExtentCase> {};

TEST_P(WordTextExtentTest, WidestWordAndLine) {
    const ExtentCase& c = GetParam();
    const WordTextExtent extent = wordTextExtent(c.text, false);
    EXPECT_EQ(extent.word, units(c.word));
    EXPECT_EQ(extent.line, units(c.line));
}

struct NumberWordCase {
    const char* name;
    std::string text;
    std::string numberWord; // the widest word without a letter
};

class WordNumberWordTest : public testing::TestWithParam<NumberWordCase> {};

// Words without a letter are never broken: they are told apart from the
// words of a text.
TEST_P(WordNumberWordTest, WidestWordWithoutALetter) {
    const NumberWordCase& c = GetParam();
    EXPECT_EQ(wordTextExtent(c.text, false).numberWord, units(c.numberWord));
}

INSTANTIATE_TEST_SUITE_P(Texts, WordNumberWordTest,
                         testing::Values(NumberWordCase{"Price", "4817,23", "4817,23"},
                                         NumberWordCase{"Code", "100042-17", "100042-17"},
                                         NumberWordCase{"Ean", "4006381333931", "4006381333931"},
                                         NumberWordCase{"WordsOnly", "Schraube verzinkt", ""},
                                         NumberWordCase{"CodeWithALetterIsText", "M6x40", ""},
                                         NumberWordCase{"UmlautIsALetter",
                                                        "\xfc"
                                                        "123456",
                                                        ""},
                                         NumberWordCase{"NumbersBesideWords",
                                                        "Rohr 10 m 1/2\" Muffe 12345", "12345"},
                                         NumberWordCase{"LinesApart", "12\r\n1234", "1234"}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Texts, WordTextExtentTest,
    testing::Values(ExtentCase{"Empty", "", "", ""},
                    ExtentCase{"Number", "4006381333931", "4006381333931", "4006381333931"},
                    ExtentCase{"Words", "Mutter verzinkt M6", "verzinkt", "Mutter verzinkt M6"},
                    ExtentCase{"LeadingAndTrailingBlanks", " ab ", "ab", " ab "},
                    ExtentCase{"DashInsideACode", "100042-17", "100042-17", "100042-17"},
                    ExtentCase{"LinesEndAtCrLf", "wide line\r\nnarrow\nx", "narrow", "wide line"},
                    ExtentCase{"TabBreaksAndCountsFourBlanks", "b\ta", "b", "b    a"},
                    ExtentCase{"UmlautByte",
                               "Gr\xf6\xdf"
                               "e",
                               "Gr\xf6\xdf"
                               "e",
                               "Gr\xf6\xdf"
                               "e"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordTextExtentTest, BoldIsWider) {
    EXPECT_GT(wordTextExtent("VERPACKUNGSEINHEIT", true).word,
              wordTextExtent("VERPACKUNGSEINHEIT", false).word);
}

TEST(WordTwipsOfUnitsTest, OneEmIsTheFontSize) {
    EXPECT_EQ(wordTwipsOfUnits(kWordGlyphUnitsPerEm, 24), 240); // 12 pt
    EXPECT_EQ(wordTwipsOfUnits(kWordGlyphUnitsPerEm, 17), 170); // 8.5 pt
    EXPECT_EQ(wordTwipsOfUnits(1, 24), 1) << "rounded up";
    EXPECT_EQ(wordTwipsOfUnits(0, 24), 0);
    EXPECT_EQ(wordTwipsOfUnits(~std::uint64_t(0), 3276), 1 << 28) << "saturates";
}

// A table of one title row and one data row.
WordTable tableOf(const std::vector<std::string>& titles, const std::vector<std::string>& data) {
    WordTable table(2, int(titles.size()));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        table.insertAfter(1, int(i) + 1, titles[i]);
        table.insertAfter(2, int(i) + 1, data[i]);
    }
    return table;
}

// Three columns: a code, a description and a price, under titles.
const std::vector<std::string> kTitles = {"NUMMER", "BEZEICHNUNG", "GRUNDPREIS"};
const std::vector<std::string> kData = {"100042-17", "Schraube verzinkt Edelstahl schwarz",
                                        "4817,23"};

TEST(WordColumnWidthTest, RoomForEverythingOnOneLine) {
    const WordTable table = tableOf(kTitles, kData);
    const std::vector<int> widths = wordColumnWidths(table, 20000, 24, true);
    EXPECT_EQ(total(widths), 20000);
    EXPECT_GE(widths[0], room(kData[0]));
    EXPECT_GE(widths[1], room(kData[1]));
    EXPECT_GE(widths[2], room(kTitles[2], true));
}

TEST(WordColumnWidthTest, TheDescriptionWrapsAndTakesWhatIsLeft) {
    const WordTable table = tableOf(kTitles, kData);
    // Room for the code, the longest word of the description, the bold
    // title of the prices, and 500 twips more.
    const int least = room(kData[0]) + room("BEZEICHNUNG", true) + room(kTitles[2], true);
    const std::vector<int> widths = wordColumnWidths(table, least + 500, 24, true);
    EXPECT_EQ(total(widths), least + 500);
    EXPECT_EQ(widths[0], room(kData[0])) << "the code column is as wide as the code";
    EXPECT_EQ(widths[2], room(kTitles[2], true)) << "the price column is as wide as its title";
    EXPECT_EQ(widths[1], room("BEZEICHNUNG", true) + 500) << "the rest goes to the description";
}

TEST(WordColumnWidthTest, TitlesBreakBeforeNumbersDo) {
    // Not even the titles fit whole: every column keeps its number whole and
    // the titles share the rest in proportion to what they lack.
    const std::vector<std::string> titles = {"WARENGRUPPE", "VERPACKUNGSEINHEIT", "EAN"};
    const std::vector<std::string> data = {"99", "100", "4006381"};
    const WordTable table = tableOf(titles, data);
    const int hard = room(data[0]) + room(data[1]) + room(data[2]);
    const std::vector<int> widths = wordColumnWidths(table, hard + 2000, 24, true);
    EXPECT_EQ(total(widths), hard + 2000);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_GE(widths[i], room(data[i])) << titles[i];
    EXPECT_LT(widths[1], room(titles[1], true));
    EXPECT_GT(widths[0], room(data[0])) << "the titles share the rest";
    EXPECT_GT(widths[1], room(data[1])) << "the titles share the rest";
    EXPECT_EQ(widths[2], room(data[2])) << "EAN's title fits over its codes";
}

TEST(WordColumnWidthTest, PastTheMarginOnlyWhenNumbersDoNotFit) {
    const std::vector<std::string> titles = {"A", "B", "C", "D"};
    const std::vector<std::string> data = {"4006381333931", "4012345678901", "4098765432109",
                                           "4000000000017"};
    const WordTable table = tableOf(titles, data);
    const std::vector<int> widths = wordColumnWidths(table, 7000, 24, false);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(widths[i], room(data[i])) << "the code stays whole: " << data[i];
    EXPECT_GT(total(widths), 7000);
}

TEST(WordColumnWidthTest, ALongUnbrokenTextCountsAThirdOfThePageAtMost) {
    const WordTable table = tableOf({"A", "B"}, {std::string(400, 'x'), "1"});
    const std::vector<int> widths = wordColumnWidths(table, 10000, 24, false);
    EXPECT_EQ(total(widths), 10000) << "the table stays on the page";
    EXPECT_LE(widths[0], 10000 - room("1"));
}

TEST(WordColumnWidthTest, MultiLineCellCountsItsLongestLine) {
    WordTable table(1, 2);
    table.insertAfter(1, 1, "short\r\nlines\nonly");
    table.insertAfter(1, 2, "short");
    const std::vector<int> widths = wordColumnWidths(table, 10000, 24, false);
    EXPECT_NEAR(widths[0], widths[1], 1);
}

// The measures the table keeps while it is filled must be the ones a pass
// over every cell gives. A text appended to a filled cell changes its words
// and lines ("12" + "345" is one word, wider than either), which kept maxima
// cannot know, so the layout then measures every cell again.
TEST(WordMeasureColumnsTest, KeptMeasuresEqualAPassOverTheCells) {
    const std::vector<std::vector<std::string>> rows = {
        {"Title", "Two words", "x"},
        {"12", "a bb ccc", "line one\r\nthe longer line two"},
        {"1234567", "\tTabbed", ""},
        {"", "W W W W W", "MMMM"},
    };
    auto reference = [](const WordTable& table) {
        std::vector<WordColumnExtent> expected(std::size_t(table.columnCount()));
        for (int column = 1; column <= table.columnCount(); ++column) {
            WordTextExtent data;
            for (int row = 2; row <= table.rowCount(); ++row) {
                const WordTextExtent cell = wordTextExtent(table.cellText(row, column), false);
                data.word = std::max(data.word, cell.word);
                data.line = std::max(data.line, cell.line);
            }
            const WordTextExtent title = wordTextExtent(table.cellText(1, column), true);
            WordColumnExtent& e = expected[std::size_t(column - 1)];
            e.dataWord = wordTwipsOfUnits(data.word, 24);
            e.titleWord = wordTwipsOfUnits(title.word, 24);
            e.line = wordTwipsOfUnits(std::max(data.line, title.line), 24);
        }
        return expected;
    };
    auto same = [](const std::vector<WordColumnExtent>& a, const std::vector<WordColumnExtent>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t c = 0; c < a.size(); ++c) {
            if (a[c].dataWord != b[c].dataWord || a[c].titleWord != b[c].titleWord ||
                a[c].line != b[c].line)
                return false;
        }
        return true;
    };

    WordTable table(5, 3);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            table.insertAfter(int(r + 1), int(c + 1), rows[r][c]);
    EXPECT_TRUE(table.dataExtentsExact());
    EXPECT_TRUE(same(wordMeasureColumns(table, 24, true), reference(table)));

    // Row 5 written out of order keeps them exact too.
    table.insertAfter(5, 3, "last");
    table.insertAfter(5, 1, "first");
    EXPECT_TRUE(table.dataExtentsExact());
    EXPECT_TRUE(same(wordMeasureColumns(table, 24, true), reference(table)));

    table.insertAfter(2, 1, "345"); // appended to a filled cell: "12345"
    EXPECT_FALSE(table.dataExtentsExact());
    table.insertAfter(3, 1, "89012345678");
    EXPECT_TRUE(same(wordMeasureColumns(table, 24, true), reference(table)));
    EXPECT_GT(wordMeasureColumns(table, 24, true)[0].dataWord,
              wordTwipsOfUnits(units("1234567"), 24))
        << "the appended word counts whole";
}

struct FillCase {
    const char* name;
    int textWidth;
    std::vector<std::string> firstRow;
};

class WordColumnFillTest : public testing::TestWithParam<FillCase> {};

TEST_P(WordColumnFillTest, WidthsFillTheTextWidthExactly) {
    const FillCase& c = GetParam();
    WordTable table(2, int(c.firstRow.size()));
    for (std::size_t i = 0; i < c.firstRow.size(); ++i)
        table.insertAfter(2, int(i) + 1, c.firstRow[i]);
    const std::vector<int> widths = wordColumnWidths(table, c.textWidth, 24, false);
    ASSERT_EQ(widths.size(), c.firstRow.size());
    EXPECT_EQ(total(widths), c.textWidth);
    for (const int w : widths)
        EXPECT_GT(w, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WordColumnFillTest,
    testing::Values(FillCase{"OneColumn", 9638, {"x"}}, FillCase{"ThreeEqual", 1000, {"", "", ""}},
                    FillCase{"Uneven", 9638, {"1", "a much longer description", "12,50"}},
                    FillCase{"Thirteen",
                             15704,
                             {"A", "1000001", "Schraube M8 verzinkt", "4006381000001", "", "12",
                              "1", "R3", "19", "12,50", "19,99", "",
                              "Gr\xf6\xdf"
                              "e"}},
                    FillCase{"PrimeWidth", 9973, {"ab", "abc", "abcd", "abcdefgh"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The default export (13 columns, 12 pt, portrait) shared the page out in
// proportion to byte counts, so BBN got 18 pt for a 53-pt number and EAN
// 40 pt for 99 pt of digits: numbers wrapped over three lines.
TEST(WordDocumentLayoutTest, DefaultExportGaveNumbersLessRoomThanTheirDigits) {
    const WordDocument document = wordPriceListDocument();
    const WordTable& table = document.table(0);
    const WordDocumentLayout layout = wordDocumentLayout(document);
    const std::vector<int>& widths = layout.tables.at(0).widths;
    EXPECT_EQ(total(widths), layout.page.textWidth()) << "the table fills the page, no more";
    EXPECT_EQ(layout.tables.at(0).indent, 0);
    for (int row = 2; row <= table.rowCount(); ++row) {
        for (int column = 1; column <= table.columnCount(); ++column) {
            const std::string_view text = table.cellText(row, column);
            if (text.find(' ') != std::string_view::npos)
                continue; // a description, which wraps
            EXPECT_GE(widths[std::size_t(column - 1)], room(text))
                << "row " << row << " column " << column << ": " << text;
        }
    }
    // No title in more than three lines: each column holds a third of its
    // title.
    for (int column = 1; column <= table.columnCount(); ++column) {
        const std::string_view title = table.cellText(1, column);
        EXPECT_GE(3 * (widths[std::size_t(column - 1)] - kWordCellRoom),
                  wordTwipsOfUnits(units(title, true), 24))
            << title;
    }
}

// Fault: the titles of a normal list all broke into two lines, also the
// short ones the page had room for (LEER, ZUSATZ broke inside the word).
// Only the longest titles break now; the short ones stay whole.
TEST(WordDocumentLayoutTest, ShortTitlesStayWholeWhereThePageHasRoom) {
    const WordDocument document = wordPriceListDocument();
    const WordTable& table = document.table(0);
    const WordDocumentLayout layout = wordDocumentLayout(document);
    const std::vector<int>& widths = layout.tables.at(0).widths;
    for (const char* title : {"BBN", "NUMMER", "UVP", "INFO", "EAN", "MWST", "LEER", "ZUSATZ"}) {
        int column = 0;
        while (column < table.columnCount() && table.cellText(1, column + 1) != title)
            ++column;
        ASSERT_LT(column, table.columnCount()) << title;
        EXPECT_GE(widths[std::size_t(column)], room(title, true)) << title << " is whole";
    }
    EXPECT_LT(widths[8], room("VERPACKUNGSEINHEIT", true)) << "the longest title breaks";
}

TEST(WordDocumentLayoutTest, OnlyATableTooWideForPortraitTurnsThePage) {
    const WordDocument wide = wordPriceListDocument();
    EXPECT_TRUE(wordDocumentLayout(wide).page.landscape)
        << "13 columns at 12 pt do not fit a portrait page";
    EXPECT_EQ(wide.orientation(), WordOrientation::Portrait) << "the document keeps its value";

    WordDocument narrow;
    WordTable& table = narrow.addTable(2, 3);
    table.setFormat(18);
    for (int column = 1; column <= 3; ++column) {
        table.insertAfter(1, column, "NUMMER");
        table.insertAfter(2, column, "4006381333931");
    }
    const WordDocumentLayout layout = wordDocumentLayout(narrow);
    EXPECT_FALSE(layout.page.landscape);
    EXPECT_EQ(total(layout.tables.at(0).widths), layout.page.textWidth());

    EXPECT_FALSE(wordDocumentLayout(WordDocument()).page.landscape) << "no table";
}

TEST(WordDocumentLayoutTest, LandscapeAtEightPointsKeepsEveryTitleWhole) {
    const WordDocument document = wordPriceListDocument(8, WordOrientation::Landscape);
    const WordTable& table = document.table(0);
    const WordDocumentLayout layout = wordDocumentLayout(document);
    const std::vector<int>& widths = layout.tables.at(0).widths;
    EXPECT_EQ(total(widths), layout.page.textWidth());
    for (int column = 1; column <= table.columnCount(); ++column) {
        const std::string_view title = table.cellText(1, column);
        EXPECT_GE(widths[std::size_t(column - 1)],
                  wordTwipsOfUnits(units(title, true), 16) + kWordCellRoom)
            << title;
    }
}

// Fault: with long unbroken words (BEZEICHNUNG "Fu\xdfbodenheizungs...",
// LEER "Installationsmaterial...") the table was wider than the landscape
// page and readers printed no ZUSATZ at all. The long words now break
// inside, the descriptions' first, and every column is on the page; the
// numbers and the short words stay whole.
TEST(WordDocumentLayoutTest, LongWordsBreakSoThatEveryColumnIsOnThePage) {
    const WordDocument document = wordLongWordDocument();
    const WordTable& table = document.table(0);
    const WordDocumentLayout layout = wordDocumentLayout(document);
    EXPECT_TRUE(layout.page.landscape);
    const std::vector<int>& widths = layout.tables.at(0).widths;
    EXPECT_EQ(total(widths), layout.page.textWidth()) << "the table fills the page, no more";
    EXPECT_EQ(layout.tables.at(0).indent, 0);
    constexpr int kBezeichnung = 2, kLeer = 11, kZusatz = 12;
    for (int row = 2; row <= table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const std::string_view text = table.cellText(row, column + 1);
            if (column == kBezeichnung || column == kLeer)
                EXPECT_LT(widths[std::size_t(column)], room(text)) << "breaks: " << text;
            else
                EXPECT_GE(widths[std::size_t(column)], room(text)) << "whole: " << text;
        }
    }
    EXPECT_GE(widths[kZusatz], room("Palette"));
    // Both long words get the same room: the wider one gave up more.
    EXPECT_NEAR(widths[kBezeichnung], widths[kLeer], 1);
}

// Broken words keep two ems of room at least; when even that and the
// numbers do not fit, the table runs past the margins at those widths.
TEST(WordColumnWidthTest, BrokenWordsKeepTwoEmsAndNumbersStayWhole) {
    const std::vector<std::string> titles = {"A", "B", "C", "D"};
    const std::vector<std::string> data = {"Installationsmaterialbefestigungs", "4817,23",
                                           "Fu\xdf"
                                           "bodenheizungsverteilerschr",
                                           "6744,99"};
    const WordTable table = tableOf(titles, data);
    const int brokenFloor = 2 * 240 + kWordCellRoom;
    const int floors = 2 * brokenFloor + room(data[1]) + room(data[3]);
    // Room for the floors and 300 twips more: the two long words share it.
    std::vector<int> widths = wordColumnWidths(table, floors + 300, 24, false);
    EXPECT_EQ(total(widths), floors + 300);
    EXPECT_EQ(widths[1], room(data[1]));
    EXPECT_EQ(widths[3], room(data[3]));
    EXPECT_NEAR(widths[0], widths[2], 1);
    // Less room than the floors: the floors, past the margin.
    widths = wordColumnWidths(table, floors - 300, 24, false);
    EXPECT_EQ(widths, (std::vector<int>{brokenFloor, room(data[1]), brokenFloor, room(data[3])}));
}

// A description whose words are too long breaks before the words of another
// text column do.
TEST(WordColumnWidthTest, DescriptionWordsBreakFirst) {
    const std::vector<std::string> titles = {"BEZEICHNUNG", "ZUSATZ", "EAN", "EAN"};
    const std::vector<std::string> data = {"Fu\xdf"
                                           "bodenheizungsverteilerschr mit Zubeh\xf6r",
                                           "Kartonage", "4006381333931", "4012345678901"};
    const WordTable table = tableOf(titles, data);
    const int width = room(data[1]) + room(data[2]) + room(data[3]) +
                      room("Fu\xdf"
                           "bodenheizung");
    const std::vector<int> widths = wordColumnWidths(table, width, 24, false);
    EXPECT_EQ(total(widths), width);
    EXPECT_EQ(widths[1], room(data[1])) << "the other text column keeps its word whole";
    EXPECT_EQ(widths[2], room(data[2]));
    EXPECT_EQ(widths[3], room(data[3]));
}

TEST(WordDocumentLayoutTest, TableWiderThanTheLandscapePageIsCentredOverBothMargins) {
    WordDocument document;
    document.setFontSize(24);
    WordTable& table = document.addTable(2, 13);
    for (int column = 1; column <= 13; ++column)
        table.insertAfter(2, column, "4006381333931");
    const WordDocumentLayout layout = wordDocumentLayout(document);
    EXPECT_TRUE(layout.page.landscape);
    const long long excess = total(layout.tables.at(0).widths) - layout.page.textWidth();
    ASSERT_GT(excess, 0);
    EXPECT_EQ(layout.tables.at(0).indent, -std::min<long long>(excess / 2, layout.page.margin));
}

} // namespace

namespace {

struct LinesCase {
    const char* name;
    std::string text;
    std::string room; // the widest text of one line
    int lines;
};

class WordTextLinesTest : public testing::TestWithParam<LinesCase> {};

// The page estimate wraps each cell as readers do: at blanks, a word wider
// than the column inside, a line per paragraph; blanks at a line's end take
// no room.
TEST_P(WordTextLinesTest, LinesInAColumn) {
    const LinesCase& c = GetParam();
    EXPECT_EQ(wordTextLines(c.text, units(c.room), false), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WordTextLinesTest,
    testing::Values(LinesCase{"Empty", "", "xx", 1}, LinesCase{"Fits", "xx xx", "xx xx", 1},
                    LinesCase{"WrapsAtTheBlank", "xx xx", "xx x", 2},
                    LinesCase{"GreedyFill", "xx xx xx xx xx", "xx xx", 3},
                    LinesCase{"BlanksAtTheEndTakeNoRoom", "xx xx    ", "xx xx", 1},
                    LinesCase{"BlanksBeforeAWrappedWordAreDropped", "xx      xx", "xx x", 2},
                    LinesCase{"LongWordBreaksInside", "xxxxxxxxxx", "xxx", 4},
                    LinesCase{"LongWordAfterAShortOne", "x xxxxxxx", "xxx", 4},
                    LinesCase{"Paragraphs", "x\r\nx\nx\rx", "xx", 4},
                    LinesCase{"EmptyLastParagraph", "x\r\n", "xx", 2},
                    LinesCase{"TabIsFourBlanks", "x\tx", "x    x", 1},
                    LinesCase{"TabWraps", "x\tx", "x   x", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A one-column table of `rows` data rows, each `lines` lines of "x" (CR LF
// between them), at 10 pt.
WordTable linesTable(int rows, int lines) {
    WordTable table(rows + 1, 1);
    table.insertAfter(1, 1, "T");
    std::string text = "x";
    for (int line = 1; line < lines; ++line)
        text += "\r\nx";
    for (int row = 2; row <= rows + 1; ++row)
        table.insertAfter(row, 1, text);
    return table;
}

TEST(WordPageStartsTest, TallerRowsTakeMorePages) {
    const std::vector<int> widths = {5000};
    const int page = 10000;
    int used = 0;
    const std::vector<int> single = wordPageStarts(linesTable(300, 1), widths, 20, page, used);
    used = 0;
    const std::vector<int> triple = wordPageStarts(linesTable(300, 3), widths, 20, page, used);
    // 38 one-line rows (254 twips each with the border) fit a page below
    // the titles (274), 13 of three lines (742): 8 and 24 pages.
    EXPECT_EQ(single.size(), 7u);
    EXPECT_EQ(triple.size(), 23u);
    // Pages follow each other, and each gets rows.
    for (std::size_t i = 1; i < triple.size(); ++i)
        EXPECT_GT(triple[i], triple[i - 1]);
    EXPECT_GT(single.front(), 2);
}

TEST(WordPageStartsTest, EveryPageHoldsItsTitlesAndRowsBelowTheMargin) {
    // 40 one-line rows of 254 twips, 274 for the titles with their borders:
    // the estimate of each page's table stays within the page, less the
    // page break's line, and the next row would not have fitted.
    const std::vector<int> widths = {5000};
    const int page = 10000;
    const int row = wordLineTwips(20) + 10;
    const int titles = wordLineTwips(20) + 30;
    int used = 0;
    const std::vector<int> starts = wordPageStarts(linesTable(100, 1), widths, 20, page, used);
    ASSERT_FALSE(starts.empty());
    const int firstPageRows = starts[0] - 2;
    EXPECT_LE(titles + firstPageRows * row, page - kWordPageBreakRoom);
    EXPECT_GT(titles + (firstPageRows + 1) * row, page - kWordPageBreakRoom);
    EXPECT_GT(used, titles);
    EXPECT_LE(used, page);
}

TEST(WordPageStartsTest, ContentAboveTheTableShortensItsFirstPage) {
    const std::vector<int> widths = {5000};
    int used = 0;
    const std::vector<int> top = wordPageStarts(linesTable(100, 1), widths, 20, 10000, used);
    used = 5000;
    const std::vector<int> lower = wordPageStarts(linesTable(100, 1), widths, 20, 10000, used);
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(lower.empty());
    EXPECT_LT(lower[0], top[0]);
    EXPECT_GT(lower[0], 2);
}

TEST(WordPageStartsTest, ARowTallerThanAPageHasAPageOfItsOwn) {
    // 101 lines of 244 twips: two and a half pages of 10,000. The row after
    // it follows where it ends.
    WordTable table(5, 1);
    table.insertAfter(1, 1, "T");
    table.insertAfter(2, 1, "x");
    table.insertAfter(3, 1, std::string(200, 'x') + std::string(100, '\n'));
    table.insertAfter(4, 1, "x");
    table.insertAfter(5, 1, std::string(30, '\n'));
    int used = 0;
    EXPECT_EQ(wordPageStarts(table, {5000}, 20, 10000, used), (std::vector<int>{3, 5}));
    EXPECT_GT(used, 31 * wordLineTwips(20));
    EXPECT_LT(used, 10000);
}

TEST(WordDocumentLayoutTest, ATableShorterThanAPageStaysOneTable) {
    const WordDocument few = wordPriceListDocument();
    EXPECT_TRUE(wordPageStarts(few, wordDocumentLayout(few), 0).empty());
    const WordDocument many = wordManyPagePriceListDocument(90);
    EXPECT_GE(wordPageStarts(many, wordDocumentLayout(many), 0).size(), 2u);
}

// A table that follows another begins where the one before ends on its
// last page, and after the paragraphs between them.
TEST(WordDocumentLayoutTest, ATableBeginsWhereTheContentBeforeItEnds) {
    WordDocument document;
    document.setFontSize(10);
    document.appendText("above");
    WordTable& first = document.addTable(3, 1);
    for (int row = 1; row <= 3; ++row)
        first.insertAfter(row, 1, "x");
    document.appendText("between\r\nthe tables");
    document.addTable(2, 1).insertAfter(1, 1, "T");
    const WordDocumentLayout layout = wordDocumentLayout(document);
    const int line = wordLineTwips(20);
    EXPECT_EQ(layout.tables.at(0).usedAbove, line);
    // A line of text, the titles with the outer lines above and below and
    // the line under them, two rows with the line under each, two lines of
    // text.
    EXPECT_EQ(layout.tables.at(1).usedAbove, line + (line + 30) + 2 * (line + 10) + 2 * line);
}

} // namespace
