/*
 * Checks the text helpers the spreadsheet writer measures with: how a double is shown in the
 * sheet's number format, how many characters an integer takes in general format, and how wide a
 * text is drawn in units of the digit '0'. Each parameterised case is named by its name field,
 * which becomes the test's name.
 */
#include "export/office/spreadsheet/spreadsheet_text.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct NumberTextCase {
    const char* name;
    double value;
    const char* text;
};

class SpreadsheetNumberText : public testing::TestWithParam<NumberTextCase> {};

// What a reader shows for "#,##0.00####" in an English locale.
TEST_P(SpreadsheetNumberText, ShowsTwoToSixDecimalsAndGroupsThousands) {
    EXPECT_EQ(spreadsheetNumberText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Numbers, SpreadsheetNumberText,
                         testing::Values(NumberTextCase{"Zero", 0.0, "0.00"},
                                         NumberTextCase{"Price", 7302.5, "7,302.50"},
                                         NumberTextCase{"Small", 953.8, "953.80"},
                                         NumberTextCase{"Thousandths", 0.125, "0.125"},
                                         NumberTextCase{"SixDecimals", 1.234567, "1.234567"},
                                         NumberTextCase{"RoundedAtSix", 2.0 / 3.0, "0.666667"},
                                         NumberTextCase{"TinyIsZero", 1e-9, "0.00"},
                                         NumberTextCase{"NegativeTinyIsZero", -1e-9, "0.00"},
                                         NumberTextCase{"Negative", -1234.5, "-1,234.50"},
                                         NumberTextCase{"Millions", 1234567.891, "1,234,567.891"},
                                         NumberTextCase{"ExactThousand", 1000.0, "1,000.00"},
                                         NumberTextCase{"Hundred", 100.0, "100.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpreadsheetNumberText, HugeValuesAreWrittenOutAndNonFiniteAreEmpty) {
    const std::string huge = spreadsheetNumberText(1e20);
    EXPECT_EQ(huge, "100,000,000,000,000,000,000.00");
    // The largest double has 309 integer digits, which form 103 groups of three and so need 102
    // separators; with ".00" that makes 414 characters.
    EXPECT_EQ(spreadsheetNumberText(std::numeric_limits<double>::max()).size(), 309u + 102u + 3u);
    EXPECT_EQ(spreadsheetNumberText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(spreadsheetNumberText(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(GeneralNumberWidth, Integers) {
    EXPECT_EQ(generalNumberWidth(std::int32_t{0}), 1);
    EXPECT_EQ(generalNumberWidth(std::int32_t{-42}), 3);
    EXPECT_EQ(generalNumberWidth(std::int32_t{2147483647}), 10);
    // INT32_MIN is written as -2147483647 - 1 because 2147483648 is not an int literal; its width
    // of 11 counts the minus sign and ten digits.
    EXPECT_EQ(generalNumberWidth(std::int32_t{-2147483647 - 1}), 11);
}

struct DigitsCase {
    const char* name;
    const char* text;
    bool bold;
    int digits;
};

class SpreadsheetTextDigits : public testing::TestWithParam<DigitsCase> {};

// Widths of DejaVu Sans in widths of its digit '0', rounded up.
TEST_P(SpreadsheetTextDigits, MeasuresTheDrawnText) {
    const DigitsCase& c = GetParam();
    EXPECT_EQ(spreadsheetTextDigits(c.text, c.bold), c.digits);
}

// A tab is measured as one blank, so "a\tb" is measured like three characters, while control bytes
// add nothing.
INSTANTIATE_TEST_SUITE_P(Texts, SpreadsheetTextDigits,
                         testing::Values(DigitsCase{"Empty", "", false, 0},
                                         DigitsCase{"Digits", "0123456789", false, 10},
                                         DigitsCase{"WideLetters", "WWWW", false, 7},
                                         DigitsCase{"NarrowLetters", "iiii", false, 2},
                                         DigitsCase{"BoldDigitsAreWider", "0000", true, 5},
                                         DigitsCase{"PriceText", "7,302.50", false, 7},
                                         DigitsCase{"BoldTitle", "VERPACKUNGSEINHEIT", true, 21},
                                         DigitsCase{"TabIsABlank", "a\tb", false, 3},
                                         DigitsCase{"ControlBytesCountNothing", "\x01\x02", false,
                                                    0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpreadsheetTextDigits, SaturatesFarPastAnyColumn) {
    // Ten million W's would measure far more than any column can use; the result only has to
    // exceed the 255-wide cap and stay at most 100001, so the measurement must stop growing long
    // before the end of the text.
    const int huge = spreadsheetTextDigits(std::string(10'000'000, 'W'), false);
    EXPECT_GT(huge, 255);
    EXPECT_LE(huge, 100001);
}

} // namespace
