#include "export/office/spreadsheet/spreadsheet_text.h"

#include <gtest/gtest.h>

namespace {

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
