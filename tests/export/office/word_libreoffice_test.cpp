// LibreOffice reads what the word-processor document writers produce: it
// converts a .docx and a .doc (RTF) to plain text, which must hold the
// table's texts and the date, and to PDF, whose text (read by pdftotext)
// must show every number of a price list whole on one line. Skipped when
// LibreOffice (or, for the PDF, poppler-utils) is not installed.

#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_table_layout.h"
#include "word_price_list_fixture.h"
#include "word_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using testsupport::findSoffice;

// Converts input with LibreOffice (own profile in dir) to the given filter
// into dir/out; returns the output file, or "" with the log in `log`.
// soffice exits 0 also when it fails: the output file tells.
std::string convert(const std::string& soffice, const TempDir& dir, const std::string& input,
                    const std::string& filter, const std::string& extension, std::string& log) {
    const std::string profile = "file://" + dir.file("profile");
    const std::string outDir = dir.file("out");
    int exitCode = 0;
    log = runCommand(shellQuote(soffice) + " --headless -env:UserInstallation=" +
                         shellQuote(profile) + " --convert-to " + shellQuote(filter) +
                         " --outdir " + shellQuote(outDir) + " " + shellQuote(input) + " 2>&1",
                     exitCode);
    const std::string stem = std::filesystem::path(input).stem().string();
    const std::string output = outDir + "/" + stem + "." + extension;
    return std::filesystem::exists(output) ? output : std::string();
}

// The words of the PDF that LibreOffice prints of `document` (saved as
// dir/NAME.EXTENSION), as pdftotext lays them out line by line: a word
// broken inside shows as two pieces. `text` gets the whole text for
// messages. Fails the test (and returns nothing) when a step fails.
std::multiset<std::string> printedWords(const std::string& soffice, const TempDir& dir,
                                        const WordDocument& document, const std::string& name,
                                        std::string& text) {
    const std::string input = dir.file(name);
    document.saveAs(input);
    std::string log;
    const std::string pdf = convert(soffice, dir, input, "pdf", "pdf", log);
    EXPECT_FALSE(pdf.empty()) << log;
    if (pdf.empty())
        return {};
    int exitCode = 0;
    text = runCommand("/usr/bin/pdftotext -layout " + shellQuote(pdf) + " - 2>&1", exitCode);
    EXPECT_EQ(exitCode, 0) << text;
    std::multiset<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.insert(word);
    return words;
}

class WordLibreOfficeTest : public testing::TestWithParam<const char*> {};

TEST_P(WordLibreOfficeTest, ConvertsToTextWithTheTableAndDate) {
    const std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    WordDocument document;
    document.setFontName("Tahoma");
    document.setOrientation(WordOrientation::Landscape);
    WordTable& table = document.addTable(3, 2);
    document.appendText("Date 2024-05-17 14:03:59");
    table.setFormat(21);
    table.insertAfter(1, 1, "NUMMER");
    table.insertAfter(1, 2, "BEZEICHNUNG");
    table.insertAfter(2, 1, "1001");
    table.insertAfter(2, 2, "K\xe4se \x80 {mild}");
    table.insertAfter(3, 1, "1002");
    table.insertAfter(3, 2,
                      "Gr\xf6\xdf"
                      "e & <Ma\xdf>");
    const std::string input = dir.file(std::string("list.") + GetParam());
    document.saveAs(input);

    const std::string profile = "file://" + dir.file("profile");
    const std::string outDir = dir.file("out");
    int exitCode = 0;
    const std::string log = runCommand(
        shellQuote(soffice) + " --headless -env:UserInstallation=" + shellQuote(profile) +
            " --convert-to " + shellQuote("txt:Text (encoded):UTF8") + " --outdir " +
            shellQuote(outDir) + " " + shellQuote(input) + " 2>&1",
        exitCode);
    // soffice exits 0 also when it fails: the output file tells.
    const std::string output = outDir + "/list.txt";
    ASSERT_TRUE(std::filesystem::exists(output)) << log;
    const std::string text = readFile(output);
    for (const char* expected : {"NUMMER", "BEZEICHNUNG", "1001", "K\xc3\xa4se \xe2\x82\xac {mild}",
                                 "Gr\xc3\xb6\xc3\x9f"
                                 "e & <Ma\xc3\x9f>",
                                 "Date 2024-05-17 14:03:59"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_LT(text.find("1002"), text.find("Date ")) << "the date follows the table";
}

struct PdfCase {
    const char* name;
    const char* extension;
    double fontSize;
    WordOrientation orientation;
    bool titlesWhole; // the page has room for every title on one line
};

class WordLibreOfficePdfTest : public testing::TestWithParam<PdfCase> {};

// The page width was shared out in proportion to byte counts: in the default
// export (12 pt, portrait) BBN had 18 pt for a 53-pt number, EAN 40 pt for
// 99 pt of digits, and LibreOffice broke the numbers over three lines.
TEST_P(WordLibreOfficePdfTest, NoNumberIsBrokenAcrossLines) {
    const PdfCase& c = GetParam();
    const std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (!isExecutable("/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir dir;
    std::string text;
    const std::multiset<std::string> words =
        printedWords(soffice, dir, wordPriceListDocument(c.fontSize, c.orientation),
                     std::string("prices.") + c.extension, text);
    ASSERT_FALSE(text.empty());
    for (const std::string& number : wordPriceListNumbers())
        EXPECT_EQ(words.count(number), std::size_t(1)) << number << " is not whole:\n" << text;
    if (c.titlesWhole) {
        for (const std::string& title : wordPriceListTitles())
            EXPECT_GE(words.count(title), std::size_t(1)) << title << " is broken:\n" << text;
    }
    // The short titles stay whole where the page has room for them; they
    // once broke inside ("LEE" "R") with the long ones.
    for (const char* title : {"BBN", "NUMMER", "UVP", "INFO", "EAN", "MWST", "LEER", "ZUSATZ"})
        EXPECT_GE(words.count(title), std::size_t(1)) << title << " is broken:\n" << text;
    EXPECT_GE(words.count("Karton"), std::size_t(1)) << text;
}

class WordLibreOfficeLongWordTest : public testing::TestWithParam<const char*> {};

// Fault: with long unbroken words the table was wider than the landscape
// page, and LibreOffice printed no ZUSATZ value at all (pdftotext found 0 of
// 14). Now the long words break and every ZUSATZ value is on the page, as
// are the whole numbers and codes.
TEST_P(WordLibreOfficeLongWordTest, EveryZusatzValueIsOnThePage) {
    const std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (!isExecutable("/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir dir;
    std::string text;
    const std::multiset<std::string> words = printedWords(
        soffice, dir, wordLongWordDocument(), std::string("longwords.") + GetParam(), text);
    ASSERT_FALSE(text.empty());
    int found = 0;
    for (const std::string& zusatz : wordLongWordZusatz())
        found += words.count(zusatz) == 1 ? 1 : 0;
    EXPECT_EQ(found, int(wordLongWordZusatz().size())) << text;
    for (int n = 10; n < 24; ++n) {
        const std::string number = std::to_string(n);
        for (const std::string& code : {"1000" + number + "-17", "40063813339" + number,
                                        "48" + number + ",23", "67" + number + ",99"})
            EXPECT_EQ(words.count(code), std::size_t(1)) << code << " is not whole:\n" << text;
    }
}

class WordLibreOfficePagesTest : public testing::TestWithParam<const char*> {};

// One table over hundreds of pages took LibreOffice minutes to lay out; a
// table longer than a page is now written as a table a page. Each printed
// page must be one of those tables whole: the titles, then exactly the rows
// the layout gave that page (none spilled over onto the next page, which
// would then print a few rows alone), every article once.
TEST_P(WordLibreOfficePagesTest, EachPageShowsTheTitlesAndTheRowsLaidOutForIt) {
    const std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (!isExecutable("/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    constexpr int kRows = 90;
    const WordDocument document = wordManyPagePriceListDocument(kRows);
    const std::vector<int> starts = wordPageStarts(document, wordDocumentLayout(document), 0);
    ASSERT_GE(starts.size(), 2u) << "the fixture fills three pages at least";

    TempDir dir;
    const std::string input = dir.file(std::string("pages.") + GetParam());
    document.saveAs(input);
    std::string log;
    const std::string pdf = convert(soffice, dir, input, "pdf", "pdf", log);
    ASSERT_FALSE(pdf.empty()) << log;
    int exitCode = 0;
    const std::string text =
        runCommand("/usr/bin/pdftotext " + shellQuote(pdf) + " - 2>&1", exitCode);
    ASSERT_EQ(exitCode, 0) << text;
    // pdftotext ends every page with a form feed.
    std::vector<std::multiset<std::string>> pages;
    std::istringstream stream(text);
    for (std::string page; std::getline(stream, page, '\f');) {
        std::istringstream words(page);
        pages.emplace_back();
        for (std::string word; words >> word;)
            pages.back().insert(word);
    }
    while (!pages.empty() && pages.back().empty())
        pages.pop_back();
    ASSERT_EQ(pages.size(), starts.size() + 1) << text;

    const std::vector<std::string> numbers = wordManyPageNumbers(kRows);
    std::size_t page = 0;
    for (int row = 2; row <= kRows + 1; ++row) {
        if (page < starts.size() && starts[page] == row)
            ++page;
        const std::string& number = numbers[std::size_t(row - 2)];
        EXPECT_EQ(pages[page].count(number), 1u) << number << " not on page " << page + 1;
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].count("BBN"), 1u) << "titles on page " << p + 1;
        EXPECT_EQ(pages[p].count("UVP"), 1u) << "titles on page " << p + 1;
    }
    EXPECT_EQ(pages.back().count("14.12.2026"), 1u) << "the date follows the last row";
}

INSTANTIATE_TEST_SUITE_P(Formats, WordLibreOfficePagesTest, testing::Values("docx", "doc"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Formats, WordLibreOfficeLongWordTest, testing::Values("docx", "doc"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Layouts, WordLibreOfficePdfTest,
    testing::Values(PdfCase{"DefaultDocx", "docx", 12, WordOrientation::Portrait, false},
                    PdfCase{"DefaultDoc", "doc", 12, WordOrientation::Portrait, false},
                    PdfCase{"LandscapeEightPointDocx", "docx", 8, WordOrientation::Landscape, true},
                    PdfCase{"LandscapeEightPointDoc", "doc", 8, WordOrientation::Landscape, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Formats, WordLibreOfficeTest, testing::Values("docx", "doc"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
