/*
 * Tests escapeXlsxText alone against a table of inputs and expected outputs, then end to end. In
 * the end-to-end test, texts holding escape-like sequences and control characters are saved as
 * .xlsx and read back as hex of their UTF-8 form. The table fixes the rule. An underscore that
 * begins _x or _X, four hex digits in either case and an underscore gets _x005F_ put before it.
 * Other underscores stay, and a carriage return becomes _x000D_.
 */
#include "base/windows1252.h"
#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "export/office/spreadsheet/xlsx_text_escape.h"
#include "spreadsheet_test_support.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

struct EscapeCase {
    const char* name;
    const char* text;
    const char* written;
};

// In "_x0041_x0042_", the first sequence's closing underscore also opens "_x0042_", so both get
// escaped.
const EscapeCase kEscapeCases[] = {
    {"NoUnderscore", "Schraube M6", "Schraube M6"},
    {"UnderscoresWithoutSequence", "a_b__c_", "a_b__c_"},
    {"OneSequence", "_x0041_", "_x005F_x0041_"},
    {"SequenceInsideText", "Art_x0041_Nr", "Art_x005F_x0041_Nr"},
    {"ChainedSequences", "_x0041_x0042_", "_x005F_x0041_x005F_x0042_"},
    {"UpperCaseXAndDigits", "_X004F_ _x00aF_", "_x005F_X004F_ _x005F_x00aF_"},
    {"EscapedUnderscoreItself", "_x005F_", "_x005F_x005F_"},
    {"NotHex", "_x004G_", "_x004G_"},
    {"TooShort", "_x041_", "_x041_"},
    {"CutAtTheEnd", "ab_x0041", "ab_x0041"},
    {"OtherLetter", "_y0041_", "_y0041_"},
    {"CarriageReturn", "a\r\nb\r", "a_x000D_\nb_x000D_"},
    {"CarriageReturnNextToSequence", "\r_x0041_", "_x000D__x005F_x0041_"},
};

class XlsxTextEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(XlsxTextEscapeTest, EscapesTheUnderscoreOfEverySequence) {
    std::string text = GetParam().text;
    escapeXlsxText(text);
    EXPECT_EQ(text, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Texts, XlsxTextEscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes each byte as two lowercase hex digits, for example "Ab" gives "4162". This lets control
// characters and line breaks be compared line by line.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A description holding _x0041_ was shown by the spreadsheet as "A": the
// literal sequence was not escaped. Read back, every text is the cell's.
TEST(XlsxTextEscapeReadBack, TextsHoldingEscapeSequencesReadBackAsWritten) {
    // The test is skipped when no xlsx reader is available.
    if (std::string missing = spreadsheetReaderMissing("xlsx"); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string texts[] = {
        "_x0041_",
        "Art _x0041_x0042_ Nr",
        "_X004F_",
        "_x005F_",
        "\x80 \x84x\x93 \x96",
        "tab\there",
        "two\nlines",
        "cr\r\nlf",
        std::string("ctl\x01") + "x",
        "\x9D_x0041_\xE4",
    };
    SpreadsheetWorkbook workbook;
    std::string expected;
    int row = 1;
    for (const std::string& text : texts) {
        workbook.setCell(1, row, text);
        // Cell texts are Windows-1252, so the expected value is their UTF-8 form in hex, matching
        // the reader's xlsx-hex output.
        expected += "cell " + std::to_string(row) + " 1 " + hex(windows1252::toUtf8(text)) + "\n";
        ++row;
    }
    TempDir dir;
    const std::string path = dir.file("escapes.xlsx");
    workbook.saveAs(path);
    EXPECT_EQ(readSpreadsheetBack("xlsx-hex", path), expected);
}

} // namespace
