/*
 * Checks the Windows-1252 conversions in both directions. Single bytes are decoded to a code
 * point, UTF-8 and UTF-16, and whole strings must keep their byte order. The output-parameter form
 * of toUtf8 must replace what the string held before. isLatin1 must reject only the bytes that the
 * code page remaps, and fromUtf16 must turn every entry of kCodePoints back into its byte while
 * mapping any other character to the caller's replacement.
 */
#include "base/windows1252.h"

#include <gtest/gtest.h>

namespace {

// One parameter row: `name` becomes the test's name suffix, `byte` is the input, and `codePoint`
// and `utf8` are the expected decodings.
struct ByteCase {
    const char* name;
    unsigned char byte;
    char32_t codePoint;
    std::string utf8;
};

class Windows1252Byte : public testing::TestWithParam<ByteCase> {};

TEST_P(Windows1252Byte, DecodesToCodePointUtf8AndUtf16) {
    const ByteCase& c = GetParam();
    // The string forms take text, so the byte is wrapped as a one-character string; the cast keeps
    // bytes above 0x7F intact.
    const std::string text(1, static_cast<char>(c.byte));
    EXPECT_EQ(windows1252::codePoint(c.byte), c.codePoint);
    EXPECT_EQ(windows1252::toUtf8(text), c.utf8);
    // One UTF-16 unit is expected because every code point in the table lies below U+10000.
    EXPECT_EQ(windows1252::toUtf16(text), std::u16string(1, static_cast<char16_t>(c.codePoint)));
}

// The cases span the ASCII ends, several bytes in 0x80–0x9F that map elsewhere, the five undefined
// bytes there that keep their C1 value, and the Latin-1 upper half up to 0xFF.
INSTANTIATE_TEST_SUITE_P(Bytes, Windows1252Byte,
                         testing::Values(ByteCase{"Nul", 0x00, 0x0000, std::string(1, '\0')},
                                         ByteCase{"Ascii", 'A', U'A', "A"},
                                         ByteCase{"Del", 0x7F, 0x007F, "\x7f"},
                                         ByteCase{"Euro", 0x80, 0x20AC, "\xe2\x82\xac"},
                                         ByteCase{"LowDoubleQuote", 0x84, 0x201E, "\xe2\x80\x9e"},
                                         ByteCase{"SCaron", 0x8A, 0x0160, "\xc5\xa0"},
                                         ByteCase{"EnDash", 0x96, 0x2013, "\xe2\x80\x93"},
                                         ByteCase{"TradeMark", 0x99, 0x2122, "\xe2\x84\xa2"},
                                         ByteCase{"YDiaeresis", 0x9F, 0x0178, "\xc5\xb8"},
                                         ByteCase{"Undefined81KeepsC1", 0x81, 0x0081, "\xc2\x81"},
                                         ByteCase{"Undefined8DKeepsC1", 0x8D, 0x008D, "\xc2\x8d"},
                                         ByteCase{"Undefined8FKeepsC1", 0x8F, 0x008F, "\xc2\x8f"},
                                         ByteCase{"Undefined90KeepsC1", 0x90, 0x0090, "\xc2\x90"},
                                         ByteCase{"Undefined9DKeepsC1", 0x9D, 0x009D, "\xc2\x9d"},
                                         ByteCase{"NoBreakSpace", 0xA0, 0x00A0, "\xc2\xa0"},
                                         ByteCase{"SharpS", 0xDF, 0x00DF, "\xc3\x9f"},
                                         ByteCase{"AUmlaut", 0xE4, 0x00E4, "\xc3\xa4"},
                                         ByteCase{"LastByte", 0xFF, 0x00FF, "\xc3\xbf"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252Text, WholeTextKeepsOrder) {
    // The literal is split because "\xDFe" would be read as a single hex escape, since 'e' is a
    // hex digit.
    const std::string text = "Gr\xFC\xDF"
                             "e \x80\x84 5";
    EXPECT_EQ(windows1252::toUtf8(text), "Grüße €„ 5");
    EXPECT_EQ(windows1252::toUtf16(text), u"Grüße €„ 5");
    EXPECT_EQ(windows1252::toUtf8(""), "");
    EXPECT_EQ(windows1252::toUtf16(""), u"");
}

TEST(Windows1252Text, ToUtf8ReplacesTheOutputAndReusesIt) {
    std::string out = "left over from before";
    // `out` starts non-empty so that an append would show up as leftover text before the euro
    // sign.
    windows1252::toUtf8("\x80", out);
    EXPECT_EQ(out, "\xe2\x82\xac");
}

TEST(Windows1252Text, Latin1OnlyWithoutTheRemappedBytes) {
    EXPECT_TRUE(windows1252::isLatin1("M\xFCller \xA0\xFF"));
    // A byte in 0x80–0x9F counts as Latin-1 only if the code page leaves it unmapped; 0x80 and
    // 0x9C are remapped and so fail.
    EXPECT_TRUE(windows1252::isLatin1("\x81\x8D\x8F\x90\x9D")); // undefined bytes stay C1
    EXPECT_TRUE(windows1252::isLatin1(""));
    EXPECT_FALSE(windows1252::isLatin1("Preis \x80"));
    EXPECT_FALSE(windows1252::isLatin1("\x9C"));
}

TEST(Windows1252Encode, EveryByteRoundTrips) {
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t unit = windows1252::kCodePoints[static_cast<std::size_t>(byte)];
        // The result is cast to unsigned char because plain char may be signed, and then bytes
        // from 0x80 up would compare as negative. For byte 0x3F the expected byte equals the
        // replacement '?', so that one case cannot tell a hit from a fallback.
        EXPECT_EQ(static_cast<unsigned char>(windows1252::fromUtf16(unit, '?')), byte)
            << "byte " << byte;
    }
}

TEST(Windows1252Encode, CharacterOutsideTheCodePageBecomesTheReplacement) {
    EXPECT_EQ(windows1252::fromUtf16(u'\u20AD', '?'), '?');    // next to the euro sign
    EXPECT_EQ(windows1252::fromUtf16(u'\u0100', '#'), '#');    // just past Latin-1
    EXPECT_EQ(windows1252::fromUtf16(u'\u20AC', '?'), '\x80'); // the euro sign itself
}

} // namespace
