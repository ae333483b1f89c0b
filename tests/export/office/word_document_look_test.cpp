/*
 * Checks the look that each table format code maps to and the page size for each orientation.
 * Codes 16 to 23 must give looks that differ in pairs and draw all three border kinds. Only codes
 * 20 to 23 shade a bold title row. Any other code must return the very object that kNoFormat
 * gives.
 */
#include "export/office/word_processing/word_document_look.h"

#include <gtest/gtest.h>

namespace {

// The shade counts only when the title row is shaded, so two unshaded looks that differ only in an
// unused titleShade still compare equal.
bool sameLook(const WordTableLook& a, const WordTableLook& b) {
    return a.outer == b.outer && a.inner == b.inner && a.underTitle == b.underTitle &&
           a.titleBold == b.titleBold && a.titleShaded == b.titleShaded &&
           (!a.titleShaded || a.titleShade == b.titleShade) && a.titleColor == b.titleColor;
}

// Each of the eight table formats must look different from every other one,
// or picking a format in the exporter would have no visible effect.
TEST(WordTableLookTest, EveryFormatLooksDifferent) {
    // Each code is paired once with every later code: 8 codes give 28 comparisons.
    for (int a = 16; a <= 23; ++a) {
        for (int b = a + 1; b <= 23; ++b)
            EXPECT_FALSE(sameLook(wordTableLook(a), wordTableLook(b))) << a << " vs " << b;
    }
}

TEST(WordTableLookTest, EveryFormatDrawsItsBorders) {
    for (int code = 16; code <= 23; ++code) {
        const WordTableLook& look = wordTableLook(code);
        // A positive eighths value is required for each of the outer, inner and under-title
        // borders of every format.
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
        // Shade and text colour must differ, or the title text would vanish into its background.
        EXPECT_NE(look.titleShade, look.titleColor) << code << ": text must show on the shade";
    }
}

TEST(WordTableLookTest, UnknownCodesLookLikeNoFormat) {
    // Addresses are compared, not contents: codes on both sides of 16 to 23 must return the same
    // object as kNoFormat, not an equal copy.
    for (const int code : {-1, 0, 15, 24, 100})
        EXPECT_EQ(&wordTableLook(code), &wordTableLook(WordTable::kNoFormat)) << code;
}

TEST(WordPageGeometryTest, LandscapeSwapsTheA4Sides) {
    // Landscape is the portrait page turned: the two sides swap values and the flag is set.
    const WordPageGeometry portrait = wordPageGeometry(WordOrientation::Portrait);
    const WordPageGeometry landscape = wordPageGeometry(WordOrientation::Landscape);
    EXPECT_EQ(portrait.width, 11906);
    EXPECT_EQ(portrait.height, 16838);
    EXPECT_FALSE(portrait.landscape);
    EXPECT_EQ(landscape.width, 16838);
    EXPECT_EQ(landscape.height, 11906);
    EXPECT_TRUE(landscape.landscape);
    // The wider side in landscape must leave more room for text than portrait does.
    EXPECT_GT(landscape.textWidth(), portrait.textWidth());
}

} // namespace
