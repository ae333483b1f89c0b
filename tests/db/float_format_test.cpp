/*
 * Tests the float and integer text helpers and currency formatting. formatFloatGeneral writes a
 * double in at most fifteen significant digits and switches to exponent form outside the fixed
 * range. parseFloat and parseInteger accept only a strict decimal grammar, with blanks allowed at
 * the ends, and return an empty optional for anything else. formatCurrency groups thousands,
 * rounds to the currency decimals and places the symbol and sign by the given settings. Each table
 * runs as a parameterised suite named by its rows.
 */
#include "db/float_format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct GeneralCase {
    const char* name;
    double value;
    const char* point; // with '.' as separator
};

void PrintTo(const GeneralCase& c, std::ostream* os) {
    *os << c.name;
}

const GeneralCase kGeneralCases[] = {
    {"TwelveAndAHalf", 12.5, "12.5"},
    {"PriceWithCents", 19.99, "19.99"},
    {"WholeHundred", 100, "100"},
    {"Zero", 0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"MinusOneHalf", -0.5, "-0.5"},
    {"OneTenThousandth", 0.0001, "0.0001"},
    {"FiveHundredThousandths", 5e-5, "5E-5"},
    {"TenToTheFifteen", 1e15, "1E15"},
    {"FifteenNines", 999999999999999.0, "999999999999999"},
    {"SixteenDigitsRoundToFifteen", 1234567890123456.0, "1.23456789012346E15"},
    {"BinaryArtefactRounded", 0.1 + 0.2, "0.3"},
    {"SmallWithDigits", -1.25e-7, "-1.25E-7"},
    {"LargeExponent", 1e100, "1E100"},
    {"RoundsUpToFixedLimit", 9.999999999999999e-5, "0.0001"},
    {"ManyFractionDigits", 3.14159265358979, "3.14159265358979"},
};

class GeneralFormat : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralFormat, WritesShortestFifteenDigitText) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(formatFloatGeneral(c.value, '.'), c.point);
}

// Only the decimal point changes. Digits, signs and the exponent letter stay as they are, so
// replacing '.' by ',' in the expected text is the whole difference.
TEST_P(GeneralFormat, CommaSeparatorOnlyReplacesThePoint) {
    const GeneralCase& c = GetParam();
    std::string expected = c.point;
    for (char& ch : expected)
        if (ch == '.')
            ch = ',';
    EXPECT_EQ(formatFloatGeneral(c.value, ','), expected);
}

// Parsing the printed text and printing it again must give the same text, so every expected output
// survives the round trip unchanged.
TEST_P(GeneralFormat, ReadsBackToTheSameText) {
    const GeneralCase& c = GetParam();
    const auto back = parseFloat(c.point, '.');
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(formatFloatGeneral(*back, '.'), c.point);
}

INSTANTIATE_TEST_SUITE_P(Values, GeneralFormat, ::testing::ValuesIn(kGeneralCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Non-finite values print as fixed upper-case words instead of digits.
TEST(GeneralFormat, NonFiniteValues) {
    EXPECT_EQ(formatFloatGeneral(std::numeric_limits<double>::quiet_NaN(), '.'), "NAN");
    EXPECT_EQ(formatFloatGeneral(std::numeric_limits<double>::infinity(), '.'), "INF");
    EXPECT_EQ(formatFloatGeneral(-std::numeric_limits<double>::infinity(), '.'), "-INF");
}

struct ParseCase {
    const char* name;
    const char* text;
    char separator;
    std::optional<double> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// Blanks are trimmed only at the ends. The separator may lack digits on one side, as in ".5" and
// "5.", but may not stand alone. Only the given separator counts as the decimal point. A value too
// large for a double is refused, while 1E-400 underflows to 0.0. Hex text and "inf" are refused.
const ParseCase kParseCases[] = {
    {"Plain", "12.5", '.', 12.5},
    {"BlanksAround", "  19.99\t ", '.', 19.99},
    {"PlusSign", "+7", '.', 7.0},
    {"MinusSign", "-0.5", '.', -0.5},
    {"Exponent", "1E15", '.', 1e15},
    {"NegativeExponentLowerCase", "5e-5", '.', 5e-5},
    {"ExponentWithPlus", "2.5E+3", '.', 2500.0},
    {"CommaLocale", "12,75", ',', 12.75},
    {"LeadingSeparator", ".5", '.', 0.5},
    {"TrailingSeparator", "5.", '.', 5.0},
    {"PointInCommaLocale", "12.75", ',', std::nullopt},
    {"CommaInPointLocale", "12,75", '.', std::nullopt},
    {"Empty", "", '.', std::nullopt},
    {"BlanksOnly", "   ", '.', std::nullopt},
    {"SignOnly", "-", '.', std::nullopt},
    {"SeparatorOnly", ".", '.', std::nullopt},
    {"ExponentWithoutDigits", "1E", '.', std::nullopt},
    {"TextBehind", "12.5x", '.', std::nullopt},
    {"BlankInside", "1 2", '.', std::nullopt},
    {"TwoSigns", "+-1", '.', std::nullopt},
    {"Overflow", "1E400", '.', std::nullopt},
    {"UnderflowIsZero", "1E-400", '.', 0.0},
    {"Hex", "0x10", '.', std::nullopt},
    {"Infinity", "inf", '.', std::nullopt},
};

class ParseFloat : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFloat, AcceptsOnlyTheDecimalGrammar) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseFloat(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseFloat, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<int32_t> expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << c.name;
}

// The range is that of int32_t, and one past either end fails instead of wrapping. Leading zeros
// do not count toward overflow, so 22 zeros followed by 42 still parse as 42. A fraction such as
// "1.5" is refused.
const IntegerCase kIntegerCases[] = {
    {"Plain", "4711", 4711},
    {"LeadingZeros", "0100", 100},
    {"Negative", "-12", -12},
    {"Plus", "+3", 3},
    {"BlanksAround", " 7 ", 7},
    {"Max", "2147483647", 2147483647},
    {"Min", "-2147483648", INT32_MIN},
    {"AboveMax", "2147483648", std::nullopt},
    {"BelowMin", "-2147483649", std::nullopt},
    {"ManyLeadingZeros", "0000000000000000000000042", 42},
    {"Empty", "", std::nullopt},
    {"SignOnly", "-", std::nullopt},
    {"TwoSigns", "+-1", std::nullopt},
    {"Letter", "A1", std::nullopt},
    {"Fraction", "1.5", std::nullopt},
    {"BlankInside", "1 2", std::nullopt},
};

class ParseInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseInteger, AcceptsSignedDecimalIn32Bits) {
    const IntegerCase& c = GetParam();
    EXPECT_EQ(parseInteger(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseInteger, ::testing::ValuesIn(kIntegerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Default settings: '.' for decimals, ',' for thousands and '$' before the amount, as the point
// rows below expect.
FormatSettings pointLocale() {
    return FormatSettings{};
}

// A German-style locale: comma decimals, point thousands, "1 €" and "-1 €"
// (the euro sign as the Windows-1252 byte 0x80).
FormatSettings commaLocale() {
    FormatSettings s;
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    s.currencyString = "\x80";
    s.currencyFormat = 3;
    s.negCurrFormat = 8;
    s.currencyDecimals = 2;
    return s;
}

struct CurrencyCase {
    const char* name;
    FormatSettings settings;
    double value;
    const char* expected;
};

void PrintTo(const CurrencyCase& c, std::ostream* os) {
    *os << c.name;
}

// Amounts are rounded to the currency decimals before grouping. For example, 1234567.891 gives
// 1,234,567.89, and 0.126 rounds up to 0.13. -0.001 rounds to zero and prints without a sign.
// Groups of three count from the decimal point, so five integer digits get one separator and eight
// get two.
const CurrencyCase kCurrencyCases[] = {
    {"PointPrice", pointLocale(), 19.99, "$19.99"},
    {"PointPadsDecimals", pointLocale(), 12.5, "$12.50"},
    {"PointThousands", pointLocale(), 1234567.891, "$1,234,567.89"},
    // Regression: five- and eight-digit amounts got a separator after their
    // first digit too ("$1,2,345.00"), the group count wrapping below zero.
    {"FiveDigitsGroupOnce", pointLocale(), 12345, "$12,345.00"},
    {"EightDigitsGroupTwice", pointLocale(), 12345678, "$12,345,678.00"},
    {"PointNegative", pointLocale(), -1234.5, "-$1,234.50"},
    {"PointZero", pointLocale(), 0, "$0.00"},
    {"PointTinyNegativeHasNoSign", pointLocale(), -0.001, "$0.00"},
    {"PointRoundsHalfCent", pointLocale(), 0.125 + 0.001, "$0.13"},
    {"CommaPrice", commaLocale(), 19.99, "19,99 \x80"},
    {"CommaThousands", commaLocale(), 1234.5, "1.234,50 \x80"},
    {"CommaNegative", commaLocale(), -5, "-5,00 \x80"},
    {"NoDecimals",
     [] {
         // With zero decimals, 1234.6 rounds to 1235 and no decimal separator is printed.
         FormatSettings s;
         s.currencyDecimals = 0;
         return s;
     }(),
     1234.6, "$1,235"},
    {"NoThousandSeparator",
     [] {
         FormatSettings s;
         // A NUL thousand separator turns grouping off.
         s.thousandSeparator = '\0';
         return s;
     }(),
     1234.5, "$1234.50"},
    {"ParenthesesNegative",
     [] {
         FormatSettings s;
         s.negCurrFormat = 0;
         return s;
     }(),
     -2, "($2.00)"},
    {"TrailingSignPattern",
     [] {
         FormatSettings s;
         s.currencyString = "EUR";
         s.negCurrFormat = 10;
         return s;
     }(),
     -2, "2.00 EUR-"},
};

class Currency : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(Currency, PlacesAmountAndSymbolByTheLocale) {
    const CurrencyCase& c = GetParam();
    EXPECT_EQ(formatCurrency(c.value, c.settings), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Amounts, Currency, ::testing::ValuesIn(kCurrencyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
