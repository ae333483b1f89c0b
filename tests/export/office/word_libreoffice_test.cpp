// LibreOffice reads what the word-processor document writers produce: it
// converts a .docx and a .doc (RTF) to plain text, which must hold the
// table's texts and the date, and to PDF, whose text (read by pdftotext)
// must show every number of a price list whole on one line. Skipped when
// LibreOffice (or, for the PDF, poppler-utils) is not installed.

#include "export/office/word_processing/word_document.h"
#include "word_price_list_fixture.h"
#include "word_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

std::string findSoffice() {
    for (const char* path :
         {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"}) {
        if (isExecutable(path))
            return path;
    }
    return {};
}

// Converts input with LibreOffice (own profile in dir) to the given filter
// into dir/out; returns the output file, or "" with the log in `log`.
// soffice exits 0 also when it fails: the output file tells.
std::string convert(const std::string& soffice, const WordTestDir& dir, const std::string& input,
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

class WordLibreOfficeTest : public testing::TestWithParam<const char*> {};

TEST_P(WordLibreOfficeTest, ConvertsToTextWithTheTableAndDate) {
    const std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    WordTestDir dir;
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
    const std::string text = readWholeFile(output);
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
    WordTestDir dir;
    const std::string input = dir.file(std::string("prices.") + c.extension);
    wordPriceListDocument(c.fontSize, c.orientation).saveAs(input);
    std::string log;
    const std::string pdf = convert(soffice, dir, input, "pdf", "pdf", log);
    ASSERT_FALSE(pdf.empty()) << log;
    int exitCode = 0;
    const std::string text =
        runCommand("/usr/bin/pdftotext -layout " + shellQuote(pdf) + " - 2>&1", exitCode);
    ASSERT_EQ(exitCode, 0) << text;
    // Words of the page as pdftotext lays them out line by line: a number
    // broken inside would show as two pieces on two lines.
    std::multiset<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.insert(word);
    for (const std::string& number : wordPriceListNumbers())
        EXPECT_EQ(words.count(number), std::size_t(1)) << number << " is not whole:\n" << text;
    if (c.titlesWhole) {
        for (const std::string& title : wordPriceListTitles())
            EXPECT_GE(words.count(title), std::size_t(1)) << title << " is broken:\n" << text;
    }
    EXPECT_GE(words.count("Karton"), std::size_t(1)) << text;
}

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
