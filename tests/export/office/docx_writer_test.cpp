/*
 * Checks the Word export's DOCX output in three ways. A python-docx reader script parses written
 * files and prints tab-separated keyed lines, which parseView folds into a DocxView; zip members
 * are read back raw; and DocxDocumentXml markup is searched for expected fragments. Each test
 * builds a document through WordDocument and WordTable, writes it with writeDocx or saveAs into a
 * TempDir, and compares the result against what the layout functions of word_table_layout.h
 * predict. Reader-based tests skip rather than fail when the interpreter or its docx module is
 * missing. For that reason READ_WITH_PYTHON_DOCX must be used directly in a test body, where
 * GTEST_SKIP and ASSERT_EQ can return.
 */
#include "export/office/word_processing/docx_document_xml.h"
#include "export/office/word_processing/docx_writer.h"
#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_table_layout.h"
#include "word_price_list_fixture.h"
#include "word_test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Absolute interpreter path; READ_WITH_PYTHON_DOCX checks that it is executable before running the
// reader.
const std::string kPython = "/usr/bin/python3";
// Reader script in the source tree; each line it prints starts with a key (body, font, size,
// orient, table, cell, para) followed by tab-separated fields.
const std::string kReader =
    std::string(TRELM_SOURCE_DIR) + "/tests/export/office/docx_read_table.py";

// What python-docx saw, by the reader script's line keys.
struct DocxView {
    // body is the reader's summary of the order of body elements, such as "tbl p" for a table
    // followed by a paragraph; font, size and orient are the document defaults as text.
    std::string body, font, size, orient;
    // One entry per table in body order, built from the reader's third and fourth fields.
    std::vector<std::string> tables;                        // "rows x columns"
    // The table index counts from 0, but rows and columns count from 1 as the tests address them,
    // so the first title cell is {0, 1, 1}; operator[] on a missing key inserts and returns an
    // empty string, so an absent cell compares as "".
    std::map<std::tuple<int, int, int>, std::string> cells; // (table, row, column)
    // Text of each top-level paragraph after unescaping, in body order.
    std::vector<std::string> paragraphs;
};

// Reverses the reader's escaping: a backslash before t or n becomes a tab or newline, and a
// backslash before any other character yields that character. For example, backslash-t inside
// "a\tb" yields a, tab, b.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound check keeps a final lone backslash from reading past the end; it falls to the
        // else branch and is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Splits at every tab and keeps empty fields: two adjacent tabs give an empty middle field, and an
// empty line gives one empty string, so p[0] in parseView always exists.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

// Runs the python-docx reader; skips the test when it cannot run.
#define READ_WITH_PYTHON_DOCX(view, path)                                                          \
    do {                                                                                           \
        if (!isExecutable(kPython))                                                                \
            GTEST_SKIP() << kPython << " is not installed";                                        \
        int exitCode = 0;                                                                          \
        const std::string output =                                                                 \
            runCommand(kPython + " " + shellQuote(kReader) + " " + shellQuote(path), exitCode);    \
        if (exitCode == 3)                                                                         \
            GTEST_SKIP() << "python3-docx is not installed for " << kPython;                       \
        ASSERT_EQ(exitCode, 0) << "python-docx could not read " << path << "\n" << output;         \
        view = parseView(output);                                                                  \
    } while (0)

// Unknown keys are ignored, and a known key with too few fields throws std::out_of_range from
// at(). Cell and paragraph texts are unescaped because the reader escapes the tabs and newlines
// that would otherwise break its line format.
DocxView parseView(const std::string& output) {
    DocxView view;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> p = splitTabs(line);
        if (p[0] == "body")
            view.body = p.at(1);
        else if (p[0] == "font")
            view.font = p.at(1);
        else if (p[0] == "size")
            view.size = p.at(1);
        else if (p[0] == "orient")
            view.orient = p.at(1);
        else if (p[0] == "table")
            view.tables.push_back(p.at(2) + " x " + p.at(3));
        else if (p[0] == "cell")
            view.cells[{std::stoi(p.at(1)), std::stoi(p.at(2)), std::stoi(p.at(3))}] =
                unescape(p.at(4));
        else if (p[0] == "para")
            view.paragraphs.push_back(unescape(p.at(1)));
    }
    return view;
}

// A small price list as the Word export builds it: titles, rows, the date.
WordDocument priceListDocument(int rows) {
    // The table has rows + 1 rows: row 1 holds the three titles, and rows 2 to rows + 1 hold data
    // numbered 1000 + r, so row 2 reads "1002". The date is appended right after addTable and
    // before the cells are filled, which puts it after the table in the body.
    WordDocument document;
    document.setFontName("Tahoma");
    document.setFontSize(8);
    WordTable& table = document.addTable(rows + 1, 3);
    document.appendText("Date 2024-05-17 14:03:59");
    // Format 18 is the one DocxTableLookTest expects to draw a heavy outer frame and a heavy line
    // under the titles.
    table.setFormat(18);
    table.insertAfter(1, 1, "NUMMER");
    table.insertAfter(1, 2, "BEZEICHNUNG");
    table.insertAfter(1, 3, "UVP");
    for (int r = 2; r <= rows + 1; ++r) {
        table.insertAfter(r, 1, std::to_string(1000 + r));
        // The name carries one CP1252 byte, which the python-docx test expects back in its
        // two-byte UTF-8 form.
        table.insertAfter(r, 2, "K\xe4se Nr. " + std::to_string(r));
        table.insertAfter(r, 3, std::to_string(r) + ",99");
    }
    return document;
}

// Three data rows give a 4 x 3 table, so {0, 4, 2} is the name cell of the last data row.
TEST(DocxWriterTest, PythonDocxReadsTheTableFontAndDate) {
    TempDir dir;
    const std::string path = dir.file("list.docx");
    writeDocx(priceListDocument(3), path);
    DocxView view;
    READ_WITH_PYTHON_DOCX(view, path);
    EXPECT_EQ(view.body, "tbl p") << "the date follows the table";
    EXPECT_EQ(view.font, "Tahoma");
    EXPECT_EQ(view.size, "8");
    EXPECT_EQ(view.orient, "portrait");
    ASSERT_EQ(view.tables, std::vector<std::string>{"4 x 3"});
    EXPECT_EQ((view.cells[{0, 1, 1}]), "NUMMER");
    EXPECT_EQ((view.cells[{0, 1, 3}]), "UVP");
    EXPECT_EQ((view.cells[{0, 2, 1}]), "1002");
    // The expected value is the UTF-8 form of the CP1252 byte written in priceListDocument, so the
    // writer must convert the encoding.
    EXPECT_EQ((view.cells[{0, 4, 2}]), "K\xc3\xa4se Nr. 4");
    EXPECT_EQ((view.cells[{0, 4, 3}]), "4,99");
    EXPECT_EQ(view.paragraphs, std::vector<std::string>{"Date 2024-05-17 14:03:59"});
}

// A table longer than a page is a table a page: python-docx sees each with
// the titles first, the data rows in order across them, a paragraph holding
// a page break between two, and the date after the last.
TEST(DocxWriterTest, PythonDocxReadsATableAPageWithTheTitles) {
    TempDir dir;
    const std::string path = dir.file("pages.docx");
    const WordDocument document = priceListDocument(300);
    // wordPageStarts lists the row of the document's table at which each following page begins.
    // Requiring two or more starts means at least three page tables, so the middle-page case is
    // covered.
    const std::vector<int> starts = wordPageStarts(document, wordDocumentLayout(document), 0);
    ASSERT_GE(starts.size(), 2u);
    writeDocx(document, path);
    DocxView view;
    READ_WITH_PYTHON_DOCX(view, path);
    // Expected body: one tbl for the first page, then a page-break paragraph and a tbl for each
    // start, then the date paragraph. With two starts this is "tbl p tbl p tbl p".
    std::string body = "tbl";
    for (std::size_t page = 0; page < starts.size(); ++page)
        body += " p tbl";
    EXPECT_EQ(view.body, body + " p");
    ASSERT_EQ(view.tables.size(), starts.size() + 1);
    int row = 2; // of the document's table
    // row walks the document's data rows across the page tables. Table t repeats the titles as its
    // row 1 and holds document rows row to end - 1 as its rows 2 onward, so its height is end -
    // row + 1.
    for (int t = 0; t < int(view.tables.size()); ++t) {
        EXPECT_EQ((view.cells[{t, 1, 1}]), "NUMMER") << "titles of table " << t;
        EXPECT_EQ((view.cells[{t, 1, 3}]), "UVP") << "titles of table " << t;
        // The last table ends at 302, one past row 301, the final row of the document's 301-row
        // table.
        const int end = t < int(starts.size()) ? starts[std::size_t(t)] : 301 + 1;
        EXPECT_EQ(view.tables[std::size_t(t)], std::to_string(end - row + 1) + " x 3");
        for (int r = 2; row < end; ++r, ++row)
            EXPECT_EQ((view.cells[{t, r, 1}]), std::to_string(1000 + row)) << t << " " << r;
    }
    // Reaching 302 shows that no row was dropped or repeated at a page boundary.
    EXPECT_EQ(row, 302) << "every row";
    // The paragraphs between the tables hold a page break only.
    std::vector<std::string> paragraphs(starts.size(), "\n");
    // Each break paragraph is expected to read back as a single newline, and only the final
    // paragraph holds the date.
    paragraphs.push_back("Date 2024-05-17 14:03:59");
    EXPECT_EQ(view.paragraphs, paragraphs);
}

// Covers values that need care in the markup: landscape, a half-point size, and a font name whose
// ampersand and quotes must be escaped and whose CP1252 byte must become UTF-8.
TEST(DocxWriterTest, LandscapeAndHalfPointSize) {
    TempDir dir;
    WordDocument document = priceListDocument(1);
    document.setOrientation(WordOrientation::Landscape);
    document.setFontSize(10.5);
    document.setFontName("Caf\xe9 & \"Sans\"");
    const std::string path = dir.file("wide.docx");
    writeDocx(document, path);
    DocxView view;
    READ_WITH_PYTHON_DOCX(view, path);
    EXPECT_EQ(view.orient, "landscape");
    EXPECT_EQ(view.size, "10.5");
    EXPECT_EQ(view.font, "Caf\xc3\xa9 & \"Sans\"");
}

// One cell-text case: the CP1252 bytes given to the table and the UTF-8 text python-docx must
// report for that cell.
struct TextCase {
    const char* name;
    std::string cp1252;
    std::string seen; // UTF-8, as python-docx shows the cell
};

class DocxCellTextTest : public testing::TestWithParam<TextCase> {};

// The tested text sits in cell (1, 2) between two plain cells; checking "before" and "after" shows
// that its markup stays within its own cell.
TEST_P(DocxCellTextTest, PythonDocxSeesTheText) {
    TempDir dir;
    WordDocument document;
    WordTable& table = document.addTable(2, 2);
    table.insertAfter(1, 1, "before");
    table.insertAfter(1, 2, GetParam().cp1252);
    table.insertAfter(2, 1, "after");
    const std::string path = dir.file("text.docx");
    writeDocx(document, path);
    DocxView view;
    READ_WITH_PYTHON_DOCX(view, path);
    EXPECT_EQ((view.cells[{0, 1, 2}]), GetParam().seen);
    EXPECT_EQ((view.cells[{0, 1, 1}]), "before");
    EXPECT_EQ((view.cells[{0, 2, 1}]), "after");
}

// Cases cover CP1252-to-UTF-8 conversion, XML special characters, blanks at both ends, tabs, CR LF
// and lone CR each turning into a paragraph break read as a newline, dropped control bytes, a byte
// undefined in CP1252 kept as the C1 code point of the same value, and empty text. The lambda
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Texts, DocxCellTextTest,
    testing::Values(
        TextCase{"Umlauts", "\xc4\xd6\xdc\xe4\xf6\xfc\xdf",
                 "\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"},
        TextCase{"EuroAndQuotes", "\x80 \x84x\x93", "\xe2\x82\xac \xe2\x80\x9ex\xe2\x80\x9c"},
        TextCase{"XmlSpecials", "a<b>&c\"'", "a<b>&c\"'"},
        TextCase{"LeadingAndTrailingBlanks", "  x  ", "  x  "}, TextCase{"Tab", "a\tb", "a\tb"},
        TextCase{"LineEndsMakeParagraphs", "one\r\ntwo\rthree", "one\ntwo\nthree"},
        TextCase{"ControlBytesDropped",
                 "a\x01\x1f"
                 "b",
                 "ab"},
        TextCase{"UndefinedByteAsC1", "x\x81y", "x\xc2\x81y"}, TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The content types map /word/document.xml to the main document type, the root relationships point
// at it, and the document relationships point at styles.xml, which carries the font. The stored
// document.xml must equal whole() of an identically built document, so the writer stores the part
// as built and building is repeatable.
TEST(DocxWriterTest, PackageHasTheRequiredParts) {
    TempDir dir;
    const std::string path = dir.file("parts.docx");
    writeDocx(priceListDocument(2), path);
    const std::string types = readZipMember(path, "[Content_Types].xml");
    EXPECT_NE(types.find("PartName=\"/word/document.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\""),
              std::string::npos);
    EXPECT_NE(readZipMember(path, "_rels/.rels").find("Target=\"word/document.xml\""),
              std::string::npos);
    EXPECT_NE(readZipMember(path, "word/_rels/document.xml.rels").find("Target=\"styles.xml\""),
              std::string::npos);
    EXPECT_NE(readZipMember(path, "word/styles.xml").find("w:ascii=\"Tahoma\""), std::string::npos);
    EXPECT_EQ(readZipMember(path, "word/document.xml"),
              DocxDocumentXml::whole(priceListDocument(2)));
}

// Every local header must ask for version 2.0 only: a Zip64 header (4.5) is
// refused by some readers, and these parts never need one.
TEST(DocxWriterTest, ArchiveNeedsNoZip64) {
    TempDir dir;
    const std::string path = dir.file("plain.docx");
    writeDocx(priceListDocument(200), path);
    const std::string bytes = readFile(path);
    // Scans for the local file header signature; byte 4 after it is the low byte of
    // version-needed-to-extract, where 20 means 2.0.
    int headers = 0;
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos;
         at = bytes.find("PK\x03\x04", at + 4)) {
        ++headers;
        // Keeps the byte read at + 4 inside the file.
        ASSERT_LT(at + 6, bytes.size());
        EXPECT_EQ(static_cast<unsigned char>(bytes[at + 4]), 20u) << "local header " << headers;
    }
    // Five headers: one for each of the package parts that DocumentXmlIsWellFormed lists.
    EXPECT_EQ(headers, 5);
}

// Sends awkward text through the document paragraph, the font name and every table format, then
// runs xmllint --noout on each of the five package parts; exit code 0 means the part parses as
// well-formed XML.
TEST(DocxWriterTest, DocumentXmlIsWellFormed) {
    const std::string xmllint = "/usr/bin/xmllint";
    if (!isExecutable(xmllint))
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    WordDocument document;
    document.setFontName("A&B<C>");
    document.appendText("intro & <more>\r\nsecond\tline ");
    // Nine tables in one document: format 0 plus each format that DocxTableLookTest checks.
    for (int format : {0, 16, 17, 18, 19, 20, 21, 22, 23}) {
        WordTable& table = document.addTable(2, 2);
        table.setFormat(format);
        table.insertAfter(1, 1, "T\x80<&>\"'");
        table.insertAfter(2, 2, std::string("\x01\x02\x0b\x0c\x1f\x7f\x81\x9d\xff", 9));
    }
    const std::string path = dir.file("xml.docx");
    writeDocx(document, path);
    for (const char* member : {"word/document.xml", "word/styles.xml", "[Content_Types].xml",
                               "_rels/.rels", "word/_rels/document.xml.rels"}) {
        // Every part is copied to the same temporary file, overwritten for each member, because
        // xmllint reads from a path.
        const std::string file = dir.file("part.xml");
        writeFile(file, readZipMember(path, member));
        int exitCode = 0;
        const std::string output =
            runCommand(xmllint + " --noout " + shellQuote(file) + " 2>&1", exitCode);
        EXPECT_EQ(exitCode, 0) << member << ": " << output;
    }
}

// next appends one more piece to joined and returns true while there was more to write. For
// minBytes of 1, 100 and 4096, the pieces must join into exactly whole(), there must be more than
// one piece even at 4096, and next must keep returning false once done; size() must equal the
// length of the whole part.
TEST(DocxDocumentXmlTest, PiecesAddUpToTheWholePart) {
    // Over several pages: the pieces cross a page's table too.
    const WordDocument document = priceListDocument(300);
    ASSERT_GT(wordPageStarts(document, wordDocumentLayout(document), 0).size(), 1u);
    const std::string whole = DocxDocumentXml::whole(document);
    for (const std::size_t minBytes : {std::size_t(1), std::size_t(100), std::size_t(4096)}) {
        // A fresh streamer for each size, because a finished one stays finished.
        DocxDocumentXml xml(document);
        std::string joined;
        int pieces = 0;
        while (xml.next(joined, minBytes))
            ++pieces;
        EXPECT_EQ(joined, whole) << minBytes;
        EXPECT_GT(pieces, 1) << minBytes;
        EXPECT_FALSE(xml.next(joined, minBytes)) << "stays finished";
    }
    EXPECT_EQ(DocxDocumentXml::size(document), whole.size());
}

// The data rows are written by a short path for plain texts and counted, not
// written, for size(); both must agree with the long path (paragraphs, tabs,
// dropped bytes) byte for byte, also for a cell whose markup outgrows the room
// a row reserves (a thousand tabs).
TEST(DocxDocumentXmlTest, CountedSizeMatchesEveryKindOfCell) {
    WordDocument document;
    WordTable& table = document.addTable(4, 6);
    // Twelve cells fill rows 2 and 3 across six columns: i / 6 picks the row and i % 6 the column,
    // so cells[7], the thousand tabs, lands in row 3, column 2. Row 4 gets only "last row" in
    // column 2, so its column 1 stays empty.
    const std::vector<std::string> cells = {
        "plain",
        " lead",
        "trail ",
        "a&b<c>d",
        "\xe4\x80\x81\xff",
        "",
        "one\r\ntwo",
        std::string(1000, '\t'),
        "x\x01y",
        "\n",
        std::string(300, '&'),
        "t\tt",
    };
    for (std::size_t i = 0; i < cells.size(); ++i)
        table.insertAfter(int(2 + i / 6), int(1 + i % 6), cells[i]);
    table.insertAfter(4, 2, "last row");
    const std::string whole = DocxDocumentXml::whole(document);
    EXPECT_EQ(DocxDocumentXml::size(document), whole.size());
    // 1001 tabs: a thousand from cells[7] and one from "t\tt", each written as its own <w:tab/>
    // element rather than as text.
    std::size_t tabs = 0;
    for (std::size_t at = whole.find("<w:tab/>"); at != std::string::npos;
         at = whole.find("<w:tab/>", at + 1))
        ++tabs;
    EXPECT_EQ(tabs, 1001u);
    // A leading blank needs xml:space="preserve"; the plain "a&b<c>d" run has no such attribute
    // but escaped entities, and an empty cell is the self-closing <w:p/>.
    EXPECT_NE(
        whole.find("<w:tc><w:p><w:r><w:t xml:space=\"preserve\"> lead</w:t></w:r></w:p></w:tc>"),
        std::string::npos);
    EXPECT_NE(whole.find("<w:t>a&amp;b&lt;c&gt;d</w:t>"), std::string::npos);
    // The empty column 1 of row 4 puts its <w:p/> directly before the "last row" cell.
    EXPECT_NE(whole.find("<w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>last row</w:t>"),
              std::string::npos);
    EXPECT_NE(whole.find("<w:t>xy</w:t>"), std::string::npos) << "control byte dropped";
}

TEST(DocxDocumentXmlTest, TitleRowRepeatsOnEveryPage) {
    const std::string xml = DocxDocumentXml::whole(priceListDocument(3));
    // Exactly one <w:tblHeader/> must occur, and it must come before the first title text, so only
    // the title row is marked to repeat.
    const std::size_t header = xml.find("<w:tblHeader/>");
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(xml.find("<w:tblHeader/>", header + 1), std::string::npos) << "title row only";
    EXPECT_LT(header, xml.find("NUMMER"));
}

// The column widths of word_table_layout.h reach the markup: the grid, the
// table width, the cell margins, and the page the layout chose.
TEST(DocxDocumentXmlTest, GridAndPageFollowTheLayout) {
    // wordPriceListDocument comes from the fixture header. Its first table's layout widths must
    // appear as the gridCol list, and their sum must appear as the dxa table width.
    const WordDocument document = wordPriceListDocument();
    const WordDocumentLayout layout = wordDocumentLayout(document);
    const std::string xml = DocxDocumentXml::whole(document);
    std::string grid = "<w:tblGrid>";
    long long total = 0;
    for (const int width : layout.tables.at(0).widths) {
        grid += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
        total += width;
    }
    grid += "</w:tblGrid>";
    EXPECT_NE(xml.find(grid), std::string::npos) << xml.substr(0, 2000);
    EXPECT_NE(xml.find("<w:tblW w:w=\"" + std::to_string(total) + "\" w:type=\"dxa\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:left w:w=\"" + std::to_string(kWordCellPadding) + "\""),
              std::string::npos);
    // Landscape page size, with width and height swapped against the portrait values the RTF tests
    // show, as the layout chose for this document.
    EXPECT_NE(xml.find("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"),
              std::string::npos)
        << "13 columns at 12 pt turn the portrait page";
    EXPECT_EQ(xml.find("<w:tblInd"), std::string::npos) << "the table fits between the margins";
}

// At font size 24, thirteen 13-digit cells make the layout return a negative indent, and the
// markup must carry that same value in w:tblInd so the table reaches out to the left.
TEST(DocxDocumentXmlTest, TableWiderThanThePageReachesIntoBothMargins) {
    WordDocument document;
    document.setFontSize(24);
    WordTable& table = document.addTable(2, 13);
    for (int column = 1; column <= 13; ++column)
        table.insertAfter(2, column, "4006381333931");
    const int indent = wordDocumentLayout(document).tables.at(0).indent;
    ASSERT_LT(indent, 0);
    EXPECT_NE(DocxDocumentXml::whole(document).find("<w:tblInd w:w=\"" + std::to_string(indent) +
                                                    "\" w:type=\"dxa\"/>"),
              std::string::npos);
}

// A table format, plus markup fragments that must and must not appear once it is applied to the
// two-row price list.
struct LookCase {
    const char* name;
    int format;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class DocxTableLookTest : public testing::TestWithParam<LookCase> {};

// setFormat on document.table(0) replaces the 18 set by priceListDocument, so each case sees only
// its own format.
TEST_P(DocxTableLookTest, FormatShowsInTheMarkup) {
    WordDocument document = priceListDocument(2);
    document.table(0).setFormat(GetParam().format);
    const std::string xml = DocxDocumentXml::whole(document);
    for (const auto& fragment : GetParam().present)
        EXPECT_NE(xml.find(fragment), std::string::npos) << fragment;
    for (const auto& fragment : GetParam().absent)
        EXPECT_EQ(xml.find(fragment), std::string::npos) << fragment;
}

// Formats 16 to 23 step up in look: thin sz 4 borders, bold titles from 17, heavy sz 12 outer
// lines and a title underline as cell borders from 18, double lines in 19, title shading from 20,
// and white title text from 22. The absent lists check that lower formats add no shading, bold or
// cell borders.
INSTANTIATE_TEST_SUITE_P(
    Formats, DocxTableLookTest,
    testing::Values(
        LookCase{"Grid1PlainTitles",
                 16,
                 {"<w:top w:val=\"single\" w:sz=\"4\"", "<w:insideH w:val=\"single\" w:sz=\"4\""},
                 {"<w:shd", "<w:b/>", "<w:tcBorders>"}},
        LookCase{"Grid2BoldTitles", 17, {"<w:b/>"}, {"<w:shd", "<w:tcBorders>"}},
        LookCase{"Grid3HeavyOuterAndTitleLine",
                 18,
                 {"<w:top w:val=\"single\" w:sz=\"12\"", "<w:insideV w:val=\"single\" w:sz=\"4\"",
                  "<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"12\""},
                 {"<w:shd"}},
        LookCase{"Grid4DoubleOuter",
                 19,
                 {"<w:left w:val=\"double\"", "<w:tcBorders><w:bottom w:val=\"double\""},
                 {"<w:shd"}},
        LookCase{"Grid5LightShade", 20, {"w:fill=\"D9D9D9\"", "<w:b/>"}, {"<w:color "}},
        LookCase{
            "Grid6Silver", 21, {"w:fill=\"BFBFBF\"", "<w:top w:val=\"single\" w:sz=\"12\""}, {}},
        LookCase{
            "Grid7WhiteOnDarkGrey", 22, {"w:fill=\"595959\"", "<w:color w:val=\"FFFFFF\"/>"}, {}},
        LookCase{"Grid8WhiteOnNavy", 23, {"w:fill=\"1F3864\"", "<w:color w:val=\"FFFFFF\"/>"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// File name to save under, and the bytes the saved file must begin with.
struct DispatchCase {
    const char* name;
    const char* fileName;
    const char* starts;
};

class WordSaveAsTest : public testing::TestWithParam<DispatchCase> {};

// saveAs writes a zip only for names ending in ".docx" in any letter case, and RTF for everything
// else, including .doc, a bare "docx" with no dot, and ".docx.bak". rfind(..., 0) tests the
// prefix, and the listing shows that no other file is left behind.
TEST_P(WordSaveAsTest, ExtensionChoosesTheFormat) {
    TempDir dir;
    const std::string path = dir.file(GetParam().fileName);
    priceListDocument(1).saveAs(path);
    EXPECT_EQ(readFile(path).rfind(GetParam().starts, 0), 0u);
    EXPECT_EQ(listing(dir), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(Extensions, WordSaveAsTest,
                         testing::Values(DispatchCase{"Docx", "a.docx", "PK\x03\x04"},
                                         DispatchCase{"DocxUpperCase", "a.DOCX", "PK\x03\x04"},
                                         DispatchCase{"DocxMixedCase", "a.DocX", "PK\x03\x04"},
                                         DispatchCase{"Doc", "a.doc", "{\\rtf1"},
                                         DispatchCase{"Rtf", "a.rtf", "{\\rtf1"},
                                         DispatchCase{"NoExtension", "docx", "{\\rtf1"},
                                         DispatchCase{"DocxBackup", "a.docx.bak", "{\\rtf1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 40-row file replaced by a 1-row one must read back as the smaller document only, with just the
// one file left in the directory.
TEST(DocxWriterTest, OverwritesAnOlderDocument) {
    TempDir dir;
    const std::string path = dir.file("again.docx");
    writeDocx(priceListDocument(40), path);
    writeDocx(priceListDocument(1), path);
    EXPECT_EQ(readZipMember(path, "word/document.xml"),
              DocxDocumentXml::whole(priceListDocument(1)));
    EXPECT_EQ(listing(dir), "again.docx");
}

} // namespace
