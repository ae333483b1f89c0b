// The HTML export: its conversions (colours, alignment, font sizes, styles,
// font tags, entities, markers), the complete default page byte for byte, the
// edge cases of columns, templates and values, and an HTML parser on the page.

#include "export/html_export.h"
#include "export/html_format.h"
#include "export/output/text_encoder.h"
#include "export_test_support.h"
#include "grid/price_list_grid.h"

namespace {

using namespace exporttest;

// --- Conversions ------------------------------------------------------------------

TEST(HtmlFormatTest, ColorToHexWritesRedGreenBlue) {
    // TColor keeps red in the low byte and blue in the high byte, and colorToHex writes them as
    // RRGGBB. For example, 16768667 is 0xFFDE9B: blue FF, green DE, red 9B, giving "9BDEFF".
    // System colours map to fixed values, and rgbColor takes red, green, blue in that order.
    const std::pair<TColor, const char*> cases[] = {
        {Colors::clBlack, "000000"},
        {Colors::clWhite, "FFFFFF"},
        {16768667, "9BDEFF"}, // blue 255, green 222, red 155
        {rgbColor(0x01, 0x2A, 0xBC), "012ABC"},
        {Colors::clBtnFace, "D4D0C8"},
        {Colors::clWindow, "FFFFFF"},
        {Colors::clWindowText, "000000"},
    };
    for (const auto& [color, hex] : cases)
        EXPECT_EQ(colorToHex(color), hex) << std::hex << color;
}

TEST(HtmlFormatTest, AlignmentNames) {
    EXPECT_STREQ(alignmentName(TAlignment::taLeftJustify), "left");
    EXPECT_STREQ(alignmentName(TAlignment::taRightJustify), "right");
    EXPECT_STREQ(alignmentName(TAlignment::taCenter), "center");
}

// Point sizes fall into the HTML font sizes 1 to 7: up to 8→1, 9–10→2, 11–12→3, 13–17→4, 18–23→5,
// 24–35→6, 36 and above→7. Negative sizes use their magnitude, so −12→3.
TEST(HtmlFormatTest, HtmlFontSizeBands) {
    const std::pair<int, int> cases[] = {
        {0, 1},  {8, 1},  {9, 2},  {10, 2}, {11, 3}, {12, 3},  {13, 4},  {17, 4},
        {18, 5}, {23, 5}, {24, 6}, {35, 6}, {36, 7}, {400, 7}, {-12, 3}, {-36, 7},
    };
    for (const auto& [points, size] : cases)
        EXPECT_EQ(htmlFontSize(points), size) << points << " pt";
}

// Tahoma 8 pt in black; 8 pt falls in band 1, which is why the expected font tags carry size="1".
TFont styledFont(bool bold, bool italic, bool underline, bool strikeOut) {
    TFont font;
    font.name = "Tahoma";
    font.size = 8;
    font.color = Colors::clBlack;
    font.bold = bold;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = strikeOut;
    return font;
}

// CSS declarations appear in the order weight, style, then one TEXT-DECORATION listing underline
// before line-through; each ends with "; ". The tag nests bold innermost, then italic, underline
// and strikeout outermost.
TEST(HtmlFormatTest, CssFontStyleAndFontTagFollowTheFlags) {
    struct Case {
        const char* name;
        TFont font;
        const char* css;
        const char* wrapped; // the caption X inside the font tag
    };
    const Case cases[] = {
        {"plain", styledFont(false, false, false, false), "", "X"},
        {"bold italic", styledFont(true, true, false, false),
         "FONT-WEIGHT: bold; FONT-STYLE: italic; ", "<i><b>X</b></i>"},
        {"underline", styledFont(false, false, true, false), "TEXT-DECORATION: underline; ",
         "<u>X</u>"},
        {"strikeout", styledFont(false, false, false, true), "TEXT-DECORATION: line-through; ",
         "<s>X</s>"},
        {"underline and strikeout", styledFont(false, false, true, true),
         "TEXT-DECORATION: underline line-through; ", "<s><u>X</u></s>"},
        {"all", styledFont(true, true, true, true),
         "FONT-WEIGHT: bold; FONT-STYLE: italic; TEXT-DECORATION: underline line-through; ",
         "<s><u><i><b>X</b></i></u></s>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cssFontStyle(c.font), c.css);
        EXPECT_EQ(fontTag(c.font, "X"),
                  std::string("<font face=\"Tahoma\" color=\"#000000\" size=\"1\">") + c.wrapped +
                      "</font>");
    }
}

// fontTag writes "MS Shell Dlg 2" as Tahoma, and 13 pt lands in band 4. The caption goes in
// unescaped, so the "<b>" markup survives.
TEST(HtmlFormatTest, FontTagResolvesTheFontName) {
    TFont font = styledFont(false, false, false, false);
    font.name = "MS Shell Dlg 2";
    font.size = 13;
    font.color = 16768667;
    EXPECT_EQ(fontTag(font, "<b>T</b>"),
              "<font face=\"Tahoma\" color=\"#9BDEFF\" size=\"4\"><b>T</b></font>");
}

// The HTML encoder appends to what is already in the string and escapes &, <, > and ". The
// apostrophe and the 8-bit byte pass through unchanged.
TEST(HtmlFormatTest, EntitiesReplaceMarkupCharacters) {
    std::string out = "=";
    TextEncoder::of(TextTarget::Html).append(out, "a&b <c> \"d\" 'e' \xE4");
    EXPECT_EQ(out, "=a&amp;b &lt;c&gt; &quot;d&quot; 'e' \xE4");
}

// Matching ignores case, and scanning resumes after each inserted text. In "##STYLESTYLE", only
// the marker at the second character matches. The last check would never end if the replacement,
// which contains the marker, were scanned again.
TEST(HtmlFormatTest, MarkerReplacementIgnoresCaseAndDoesNotRescan) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"#STYLE", "[s]"},
        {"a #style b #Style c", "a [s] b [s] c"},
        {"##STYLESTYLE", "#[s]STYLE"},
        {"#STYL", "#STYL"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAllIgnoringCase(c.text, "#STYLE", "[s]"), c.expected) << c.text;
    EXPECT_EQ(replaceAllIgnoringCase("#STYLE", "#STYLE", "#STYLE#STYLE"), "#STYLE#STYLE");
}

// --- The page -----------------------------------------------------------------------

// The price-list table behind a grid of the given price-list columns.
class HtmlExportTest : public ::testing::Test, public GridFixture {
protected:
    // The grid starts with the price-list columns; most tests then replace them with useColumns.
    void SetUp() override {
        createPriceListTable();
        setupPriceListGrid(grid());
        exporter.setGrid(&grid());
        exporter.setFileName(file("out.htm"));
    }

    // Keeps only the named columns, in this order.
    void useColumns(const std::vector<std::string>& names) {
        // Only the grid columns change; the table keeps all its fields.
        grid().clearColumns();
        for (const std::string& name : names)
            grid().addColumn(name);
    }

    void appendNummer(const std::string& nummer) {
        Article article;
        article.nummer = nummer;
        appendArticle(article);
    }

    std::string exportedPage() {
        EXPECT_TRUE(exporter.run());
        return readFile(file("out.htm"));
    }

    // The page's lines (split at CR LF; the text after the last one dropped).
    std::vector<std::string> exportedLines() {
        // start equals the page size only when the last line ended with CR LF, so the check
        // catches text left over after the final line.
        const std::string page = exportedPage();
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(page.substr(start, end - start));
        EXPECT_EQ(start, page.size()) << "the page does not end with CR LF";
        return lines;
    }

    TDBGridHTMLExport exporter{&owner()};
};

TEST_F(HtmlExportTest, DefaultsOfTheExporter) {
    EXPECT_EQ(exporter.caption(), "Exporting to HTML...");
    EXPECT_EQ(exporter.docTitle(), "Grid to HTML Export");
    EXPECT_TRUE(exporter.includeColumnHeader());
    // <#TITLE> and #STYLE are markers that the exporter replaces with the document title and the
    // style block.
    EXPECT_EQ(exporter.header(), (std::vector<std::string>{"<html><head><title><#TITLE></title>",
                                                           "<style type=text/css>", "#STYLE",
                                                           "</style>", "</head><body>"}));
    EXPECT_EQ(exporter.footer(), (std::vector<std::string>{"</body></html>"}));
}

// One visible column NUMMER: title button face, title font "MS Shell Dlg 2"
// (Tahoma) 8 pt, cell font Tahoma 12 pt, white, left; rows 4711 and null.
TEST_F(HtmlExportTest, CompletePageMatchesTheGoldenFile) {
    useColumns({"NUMMER"});
    appendNummer("4711");
    appendNummer("");
    EXPECT_EQ(exportedPage(), goldenFile("html_example.htm"));
}

TEST_F(HtmlExportTest, InvisibleColumnKeepsItsIndexInSelectorsAndClasses) {
    useColumns({"NUMMER", "BBN", "EAN"});
    grid().column(1).setVisible(false);
    appendNummer("1");
    const auto lines = exportedLines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[2].substr(0, 10), ".Column0 {");
    EXPECT_EQ(lines[3].substr(0, 10), ".Column2 {");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[10], "<tr><td class=\"column0\">1</td><td class=\"column2\">&nbsp;</td></tr>");
}

// The CSS family maps "MS Shell Dlg" to Microsoft Sans Serif and keeps the −16 size as written.
// The double space comes from the style's trailing "; " followed by a space. The title cell uses
// button-face background, the column's alignment and the title font.
TEST_F(HtmlExportTest, StyleLineCarriesTheColumnsLook) {
    useColumns({"GRUNDPREIS"});
    TColumn& column = grid().column(0);
    TFont font = styledFont(true, false, true, false);
    font.name = "MS Shell Dlg";
    font.size = -16;
    font.color = rgbColor(0x12, 0x34, 0x56);
    column.setFont(font);
    column.setColor(16768667);
    const auto lines = exportedLines();
    // Prices are right-aligned by their field; the negative size keeps its sign.
    EXPECT_EQ(lines[2], ".Column0 {FONT-FAMILY: Microsoft Sans Serif; FONT-SIZE: -16pt; "
                        "FONT-WEIGHT: bold; TEXT-DECORATION: underline;  TEXT-ALIGN: right; "
                        "COLOR: #123456; BACKGROUND: #9BDEFF;}");
    EXPECT_EQ(lines[8], "<tr><th bgcolor=\"#D4D0C8\" align=\"right\"><font face=\"Tahoma\" "
                        "color=\"#000000\" size=\"1\">GRUNDPREIS</font></th></tr>");
}

// A column without a field still gets a style line and its title, and every cell is &nbsp;.
TEST_F(HtmlExportTest, ColumnWithoutFieldHasTitleStyleAndEmptyCells) {
    useColumns({"NOFIELD"});
    appendNummer("1");
    const auto lines = exportedLines();
    EXPECT_EQ(lines[2].substr(0, 10), ".Column0 {");
    EXPECT_NE(lines[8].find(">NOFIELD</font></th>"), std::string::npos) << lines[8];
    EXPECT_EQ(lines[9], "<tr><td class=\"column0\">&nbsp;</td></tr>");
}

TEST_F(HtmlExportTest, CellTexts) {
    struct Case {
        const char* name;
        const char* value;
        const char* cell;
    };
    const Case cases[] = {
        {"null", "", "&nbsp;"},
        {"inner blank", "a b", "a b"},
        {"markup", "<b>&\"x\"", "&lt;b&gt;&amp;&quot;x&quot;"},
        {"8-bit byte",
         "M\xFC"
         "ller",
         "M\xFC"
         "ller"},
    };
    useColumns({"BEZEICHNUNG"});
    exporter.setIncludeColumnHeader(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table().clearTable();
        Article article;
        article.bezeichnung = c.value;
        appendArticle(article);
        const auto lines = exportedLines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[8], std::string("<tr><td class=\"column0\">") + c.cell + "</td></tr>");
    }
}

// Turning off the column header removes only the title row; the style block is unchanged, and the
// table line is followed directly by the data row.
TEST_F(HtmlExportTest, WithoutColumnHeaderTheStyleBlockStays) {
    useColumns({"NUMMER"});
    exporter.setIncludeColumnHeader(false);
    appendNummer("7");
    const auto lines = exportedLines();
    EXPECT_EQ(lines[2].substr(0, 10), ".Column0 {");
    EXPECT_EQ(lines[7], "<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">");
    EXPECT_EQ(lines[8], "<tr><td class=\"column0\">7</td></tr>");
}

// With no visible column, #STYLE becomes empty text and each row, the title row included, becomes
// an empty <tr></tr>.
TEST_F(HtmlExportTest, NoVisibleColumnGivesEmptyRows) {
    useColumns({"NUMMER"});
    grid().column(0).setVisible(false);
    appendNummer("7");
    EXPECT_EQ(exportedPage(),
              crlfLines({"<html><head><title>Grid to HTML Export</title>", "<style type=text/css>",
                         "", "</style>", "</head><body>", "",
                         "<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">",
                         "<tr></tr>", "<tr></tr>", "</table>", "</body></html>"}));
}

// The doc title contains "#Style", yet it appears expanded to the style block. The title is
// therefore substituted first and the style marker afterwards. Each header line ends in CR LF and
// an empty line follows before the table.
TEST_F(HtmlExportTest, MarkersAreReplacedEverywhereTitleFirst) {
    useColumns({"NUMMER"});
    grid().column(0).setFont(styledFont(false, false, false, false));
    exporter.setHeader({"<#title> and <#TITLE>", "#style|#STYLE"});
    exporter.setDocTitle("T #Style");
    exporter.setFooter({"end"});
    const std::string style = ".Column0 {FONT-FAMILY: Tahoma; FONT-SIZE: 8pt;  TEXT-ALIGN: left; "
                              "COLOR: #000000; BACKGROUND: #FFFFFF;}\r\n";
    const std::string page = exportedPage();
    const std::string expectedHead =
        "T " + style + " and T " + style + "\r\n" + style + "|" + style + "\r\n\r\n";
    EXPECT_EQ(page.substr(0, expectedHead.size()), expectedHead);
    EXPECT_EQ(page.substr(page.size() - 5), "end\r\n");
}

// With no header lines, the page begins with the empty line that always precedes the table.
TEST_F(HtmlExportTest, EmptiedHeaderStartsWithAnEmptyLine) {
    useColumns({"NUMMER"});
    exporter.header().clear();
    const auto lines = exportedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">");
}

// Stopping after the first row still writes the table's closing tag and the footer.
TEST_F(HtmlExportTest, StopAfterFirstRowStillClosesThePage) {
    useColumns({"NUMMER"});
    exporter.setIncludeColumnHeader(false);
    for (const char* n : {"1", "2", "3"})
        appendNummer(n);
    std::vector<ProgressReport> reports;
    exporter.setOnProgress(recordProgress(reports, 1));
    const auto lines = exportedLines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[8], "<tr><td class=\"column0\">1</td></tr>");
    EXPECT_EQ(lines[9], "</table>");
    EXPECT_EQ(lines[10], "</body></html>");
}

// An HTML parser loads the price-list page without complaint.
TEST_F(HtmlExportTest, HtmlParserLoadsThePage) {
    // In HTML mode with --noout, xmllint prints only problems, so exit code 0 with empty output
    // means the page parsed without complaint. The first article puts markup characters and quotes
    // into the cells; the second is empty.
    constexpr const char* kXmlLint = "/usr/bin/xmllint";
    if (!executableExists(kXmlLint))
        GTEST_SKIP() << kXmlLint << " is not installed";
    appendArticle({"0000001", "4711", "Schraube <M6> & Mutter", "4001234567890", "A", "12", "100",
                   "3", "1", 12.5, 19.99, "", "\"Z\""});
    appendArticle({});
    ASSERT_TRUE(exporter.run());
    const CommandResult result =
        runCommand(std::string(kXmlLint) + " --html --noout '" + file("out.htm") + "'");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

} // namespace
