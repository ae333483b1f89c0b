/*
 * Tests wordtext::codePoint and wordtext::toUtf8, which read each byte as Windows-1252 and write
 * UTF-8. Bytes below 0x80 and from 0xA0 up keep their value as code point. Bytes 0x80 to 0x9F map
 * to the Windows-1252 characters such as the euro sign, and undefined ones such as 0x81 and 0x9D
 * keep their C1 code point.
 */
#include "word_document_text.h"

#include <gtest/gtest.h>

namespace {

struct ByteCase {
    const char* name;
    unsigned char byte;
    char32_t codePoint;
    std::string utf8;
};

class WordTextTest : public testing::TestWithParam<ByteCase> {};

// Each case checks the byte alone through codePoint and as a one-byte string through toUtf8.
TEST_P(WordTextTest, DecodesWindows1252) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(wordtext::codePoint(c.byte), c.codePoint);
    EXPECT_EQ(wordtext::toUtf8(std::string(1, char(c.byte))), c.utf8);
}

// Code points below 0x80 take one UTF-8 byte, those up to 0x7FF two, and the 0x20xx marks and the
// euro three. NUL stays as one byte rather than ending the text.
INSTANTIATE_TEST_SUITE_P(Bytes, WordTextTest,
                         testing::Values(ByteCase{"Ascii", 'A', U'A', "A"},
                                         ByteCase{"Nul", 0x00, 0x0000, std::string(1, '\0')},
                                         ByteCase{"Euro", 0x80, 0x20AC, "\xe2\x82\xac"},
                                         ByteCase{"LowDoubleQuote", 0x84, 0x201E, "\xe2\x80\x9e"},
                                         ByteCase{"SCaron", 0x8A, 0x0160, "\xc5\xa0"},
                                         ByteCase{"TradeMark", 0x99, 0x2122, "\xe2\x84\xa2"},
                                         ByteCase{"YDiaeresis", 0x9F, 0x0178, "\xc5\xb8"},
                                         ByteCase{"UndefinedKeepsC1", 0x81, 0x0081, "\xc2\x81"},
                                         ByteCase{"UndefinedKeepsC1At9D", 0x9D, 0x009D, "\xc2\x9d"},
                                         ByteCase{"NoBreakSpace", 0xA0, 0x00A0, "\xc2\xa0"},
                                         ByteCase{"AUmlaut", 0xE4, 0x00E4, "\xc3\xa4"},
                                         ByteCase{"SharpS", 0xDF, 0x00DF, "\xc3\x9f"},
                                         ByteCase{"YDiaeresisSmall", 0xFF, 0x00FF, "\xc3\xbf"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WordTextTest, WholeTextKeepsOrder) {
    // The literal is split so that the escape \xdf stops before 'e'; the output must keep the
    // input order byte for byte.
    EXPECT_EQ(wordtext::toUtf8("Gr\xf6\xdf"
                               "e \x80 5"),
              "Gr\xc3\xb6\xc3\x9f"
              "e \xe2\x82\xac 5");
    // Empty input gives empty output, not an error.
    EXPECT_EQ(wordtext::toUtf8(""), "");
}

} // namespace
