#include "export/office/word_document_look.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

bool sameLook(const WordTableLook& a, const WordTableLook& b) {
    return a.outer == b.outer && a.inner == b.inner && a.underTitle == b.underTitle &&
           a.titleBold == b.titleBold && a.titleShaded == b.titleShaded &&
           (!a.titleShaded || a.titleShade == b.titleShade) && a.titleColor == b.titleColor;
}

// Each of the eight table formats must look different from every other one,
// or picking a format in the exporter would have no visible effect.
TEST(WordTableLookTest, EveryFormatLooksDifferent) {
    for (int a = 16; a <= 23; ++a) {
        for (int b = a + 1; b <= 23; ++b)
            EXPECT_FALSE(sameLook(wordTableLook(a), wordTableLook(b))) << a << " vs " << b;
    }
}

TEST(WordTableLookTest, EveryFormatDrawsItsBorders) {
    for (int code = 16; code <= 23; ++code) {
        const WordTableLook& look = wordTableLook(code);
        EXPECT_GT(look.outer.eighths, 0) << code;
        EXPECT_GT(look.inner.eighths, 0) << code;
        EXPECT_GT(look.underTitle.eighths, 0) << code;
    }
}

TEST(WordTableLookTest, RicherFormatsShadeTheTitleRow) {
    for (int code = 16; code <= 19; ++code)
        EXPECT_FALSE(wordTableLook(code).titleShaded) << code;
    for (int code = 20; code <= 23; ++code) {
        const WordTableLook& look = wordTableLook(code);
        EXPECT_TRUE(look.titleShaded) << code;
        EXPECT_TRUE(look.titleBold) << code;
        EXPECT_NE(look.titleShade, look.titleColor) << code << ": text must show on the shade";
    }
}

TEST(WordTableLookTest, UnknownCodesLookLikeNoFormat) {
    for (const int code : {-1, 0, 15, 24, 100})
        EXPECT_EQ(&wordTableLook(code), &wordTableLook(WordTable::kNoFormat)) << code;
}

TEST(WordPageGeometryTest, LandscapeSwapsTheA4Sides) {
    const WordPageGeometry portrait = wordPageGeometry(WordOrientation::Portrait);
    const WordPageGeometry landscape = wordPageGeometry(WordOrientation::Landscape);
    EXPECT_EQ(portrait.width, 11906);
    EXPECT_EQ(portrait.height, 16838);
    EXPECT_FALSE(portrait.landscape);
    EXPECT_EQ(landscape.width, 16838);
    EXPECT_EQ(landscape.height, 11906);
    EXPECT_TRUE(landscape.landscape);
    EXPECT_GT(landscape.textWidth(), portrait.textWidth());
}

struct WidthCase {
    const char* name;
    int textWidth;
    std::vector<std::string> firstRow;
};

class WordColumnWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(WordColumnWidthTest, WidthsFillTheTextWidthExactly) {
    const WidthCase& c = GetParam();
    WordTable table(2, int(c.firstRow.size()));
    for (std::size_t i = 0; i < c.firstRow.size(); ++i)
        table.insertAfter(2, int(i) + 1, c.firstRow[i]);
    const std::vector<int> widths = wordColumnWidths(table, c.textWidth);
    ASSERT_EQ(widths.size(), c.firstRow.size());
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.textWidth);
    for (const int w : widths)
        EXPECT_GT(w, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WordColumnWidthTest,
    testing::Values(WidthCase{"OneColumn", 9638, {"x"}},
                    WidthCase{"ThreeEqual", 1000, {"", "", ""}},
                    WidthCase{"Uneven", 9638, {"1", "a much longer description", "12,50"}},
                    WidthCase{"Thirteen",
                              14570,
                              {"A", "1000001", "Schraube M8 verzinkt", "4006381000001", "", "12",
                               "1", "R3", "19", "12,50", "19,99", "",
                               "Gr\xf6\xdf"
                               "e"}},
                    WidthCase{"PrimeWidth", 9973, {"ab", "abc", "abcd", "abcdefgh"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordColumnWidthTest, LongerTextGetsAWiderColumnUpToACap) {
    WordTable table(3, 4);
    table.insertAfter(1, 1, "Nr");
    table.insertAfter(2, 2, std::string(20, 'x'));
    table.insertAfter(3, 3, std::string(40, 'x'));
    table.insertAfter(2, 4, std::string(400, 'x'));
    const std::vector<int> widths = wordColumnWidths(table, 10000);
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
    EXPECT_NEAR(widths[2], widths[3], 1) << "past the cap all columns are equally wide";
}

TEST(WordColumnWidthTest, MultiLineCellCountsItsLongestLine) {
    WordTable table(1, 2);
    table.insertAfter(1, 1, "short\r\nlines\nonly");
    table.insertAfter(1, 2, "short");
    const std::vector<int> widths = wordColumnWidths(table, 10000);
    EXPECT_EQ(widths[0], widths[1]);
}

} // namespace
