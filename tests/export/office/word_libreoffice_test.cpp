// LibreOffice reads what the word-processor document writers produce: it
// converts a .docx and a .doc (RTF) to plain text, which must hold the
// table's texts and the date. Skipped when LibreOffice is not installed.

#include "export/office/word_document.h"
#include "word_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::string findSoffice() {
    for (const char* path :
         {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"}) {
        if (isExecutable(path))
            return path;
    }
    return {};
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

INSTANTIATE_TEST_SUITE_P(Formats, WordLibreOfficeTest, testing::Values("docx", "doc"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
