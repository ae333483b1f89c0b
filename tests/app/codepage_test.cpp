/*
 * Tests that fromCodePage and toCodePage map single bytes to characters and back, that characters
 * outside the code page become a replacement byte, and that messageText reads UTF-8 file names and
 * code page cell texts.
 */
#include "app/codepage.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    QString text;
};

class CodePageDecode : public ::testing::TestWithParam<DecodeCase> {};

// Each case must hold both ways, so decoding is checked as the inverse of encoding.
TEST_P(CodePageDecode, DecodesAndEncodesBack) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(fromCodePage(c.bytes), c.text);
    EXPECT_EQ(toCodePage(c.text), c.bytes);
}

// The lambda names each instance after its case; ZeroByteKept needs the explicit length 3 because
// the literal would end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, CodePageDecode,
    ::testing::Values(
        DecodeCase{"Ascii", "Schraube M8", QStringLiteral("Schraube M8")},
        DecodeCase{"Umlauts", "\xE4\xF6\xFC\xDF", QString::fromUtf8("äöüß")},
        DecodeCase{"EuroSign", "\x80", QString(QChar(0x20AC))},
        DecodeCase{"CurlyQuotes", "\x93x\x94", QString::fromUtf8("\u201Cx\u201D")},
        DecodeCase{"UndefinedBytesStayControls", "\x81\x8D\x8F\x90\x9D",
                   QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        DecodeCase{"NoBreakSpaceAndY", "\xA0\xFF", QString::fromUtf16(u"\u00A0\u00FF")},
        DecodeCase{"ZeroByteKept", std::string("a\0b", 3), QString::fromUtf16(u"a\u0000b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, EveryByteHasACharacterAndRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const QString text = fromCodePage(all);
    // There is exactly one character per byte; the round trip below then shows that no two bytes
    // share a character.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCodePage(text), all);
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeTheReplacement) {
    EXPECT_EQ(toCodePage(QString::fromUtf8("a\u20B9b")), "a?b");
    EXPECT_EQ(toCodePage(QString::fromUtf8("\u0100"), '#'), "#");
}

TEST(CodePage, MessageTextTakesUtf8FileNamesAndCodePageCellTexts) {
    EXPECT_EQ(messageText("/tmp/Pr\xC3\xA4ise.txt: File not found"),
              QString::fromUtf8("/tmp/Präise.txt: File not found"));
    EXPECT_EQ(messageText("Wert \xE4 ung\xFCltig"), QString::fromUtf8("Wert ä ungültig"));
}

} // namespace
