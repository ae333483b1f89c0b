#include "spreadsheet_text.h"

#include <gtest/gtest.h>

namespace {

struct CodePointCase {
    const char* name;
    unsigned char byte;
    char32_t codePoint;
};

class Cp1252CodePoint : public testing::TestWithParam<CodePointCase> {};

TEST_P(Cp1252CodePoint, MapsByteToUnicode) {
    EXPECT_EQ(cp1252ToCodePoint(GetParam().byte), GetParam().codePoint);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp1252CodePoint,
    testing::Values(CodePointCase{"Ascii", 'A', U'A'}, CodePointCase{"Euro", 0x80, 0x20AC},
                    CodePointCase{"UndefinedKeepsValue", 0x81, 0x81},
                    CodePointCase{"SCaron", 0x8A, 0x0160}, CodePointCase{"EnDash", 0x96, 0x2013},
                    CodePointCase{"YDiaeresis", 0x9F, 0x0178},
                    CodePointCase{"NoBreakSpace", 0xA0, 0xA0}, CodePointCase{"UUmlaut", 0xFC, 0xFC},
                    CodePointCase{"LastByte", 0xFF, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1252Text, DecodesToUtf8AndUtf16) {
    std::string text = "Gr\xFC\xDF"
                       "e \x80\x84";
    EXPECT_EQ(cp1252ToUtf8(text), "Grüße €„");
    EXPECT_EQ(cp1252ToUtf16(text), u"Grüße €„");
    EXPECT_EQ(cp1252ToUtf8(""), "");
}

TEST(Cp1252Text, Latin1OnlyWithoutTheRemappedBytes) {
    EXPECT_TRUE(cp1252IsLatin1("M\xFCller \xA0\xFF"));
    EXPECT_TRUE(cp1252IsLatin1("\x81\x8D")); // undefined bytes stay C1 controls
    EXPECT_FALSE(cp1252IsLatin1("Preis \x80"));
    EXPECT_FALSE(cp1252IsLatin1("\x9C"));
}

struct NumberWidthCase {
    const char* name;
    double value;
    int width;
};

class GeneralNumberWidth : public testing::TestWithParam<NumberWidthCase> {};

TEST_P(GeneralNumberWidth, CountsShownCharacters) {
    EXPECT_EQ(generalNumberWidth(GetParam().value), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, GeneralNumberWidth,
    testing::Values(
        NumberWidthCase{"Zero", 0.0, 1}, NumberWidthCase{"Fraction", 12.5, 4},
        NumberWidthCase{"Tenth", 0.1, 3}, NumberWidthCase{"WholeNotScientific", 100000.0, 6},
        NumberWidthCase{"Negative", -3.25, 5}, NumberWidthCase{"Price", 19.99, 5},
        NumberWidthCase{"Hundredth", 0.05, 4}, NumberWidthCase{"NegativeHalf", -0.5, 4},
        NumberWidthCase{"PriceWithTenths", 1500.5, 6}, NumberWidthCase{"Small", 1e-7, 5},
        NumberWidthCase{"ThousandthsNotAPrice", 2.125, 5}, NumberWidthCase{"Large", 1e15, 5},
        NumberWidthCase{"ElevenDigits", 1234567.891, 11},
        NumberWidthCase{"Repeating", 1.0 / 3.0, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeneralNumberWidth, Integers) {
    EXPECT_EQ(generalNumberWidth(std::int32_t{0}), 1);
    EXPECT_EQ(generalNumberWidth(std::int32_t{-42}), 3);
    EXPECT_EQ(generalNumberWidth(std::int32_t{2147483647}), 10);
    EXPECT_EQ(generalNumberWidth(std::int32_t{-2147483647 - 1}), 11);
}

} // namespace
