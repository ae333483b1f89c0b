#include "base/code_pages.h"
#include "base/windows1252.h"

#include <gtest/gtest.h>
#include <set>

namespace {

struct DosByteCase {
    const char* name;
    unsigned char byte;
    unsigned char in850; // the Windows-1252 byte, '?' when it lacks the character
    unsigned char in437;
};

class DosByte : public testing::TestWithParam<DosByteCase> {};

TEST_P(DosByte, ConvertsToTheTablesCodePage) {
    const DosByteCase& c = GetParam();
    EXPECT_EQ(codepages::kDos850.toWindows1252[c.byte], c.in850);
    EXPECT_EQ(codepages::kDos437.toWindows1252[c.byte], c.in437);
    EXPECT_EQ(codepages::kDos850.missing[c.byte], c.in850 == '?' && c.byte != '?');
    EXPECT_EQ(codepages::kDos437.missing[c.byte], c.in437 == '?' && c.byte != '?');
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DosByte,
    testing::Values(
        DosByteCase{"Ascii", 'A', 'A', 'A'}, DosByteCase{"Nul", 0, 0, 0},
        DosByteCase{"QuestionMarkItself", '?', '?', '?'}, DosByteCase{"CCedilla", 0x80, 0xC7, 0xC7},
        DosByteCase{"UUmlaut", 0x81, 0xFC, 0xFC}, DosByteCase{"EAcute", 0x82, 0xE9, 0xE9},
        DosByteCase{"AUmlaut", 0x84, 0xE4, 0xE4}, DosByteCase{"AGrave", 0x85, 0xE0, 0xE0},
        DosByteCase{"EGrave", 0x8A, 0xE8, 0xE8}, DosByteCase{"CapitalAUmlaut", 0x8E, 0xC4, 0xC4},
        DosByteCase{"OUmlaut", 0x94, 0xF6, 0xF6}, DosByteCase{"CapitalOUmlaut", 0x99, 0xD6, 0xD6},
        DosByteCase{"CapitalUUmlaut", 0x9A, 0xDC, 0xDC},
        DosByteCase{"OSlashOrCent", 0x9B, 0xF8, 0xA2},
        DosByteCase{"PesetaLacking", 0x9E, 0xD7, '?'}, DosByteCase{"FHook", 0x9F, 0x83, 0x83},
        DosByteCase{"BoxDrawingLacking", 0xB3, '?', '?'},
        DosByteCase{"CapitalAAcuteOrBox", 0xB5, 0xC1, '?'}, DosByteCase{"SharpS", 0xE1, 0xDF, 0xDF},
        DosByteCase{"EpsilonLacking", 0xEE, 0xAF, '?'},
        DosByteCase{"SuperscriptNLacking", 0xFC, 0xB3, '?'},
        DosByteCase{"NoBreakSpace", 0xFF, 0xA0, 0xA0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each code page gives every byte its own character: a table row typed
// twice or shifted by one shows up as a repeated code point.
TEST(DosCodePages, EveryHighByteHasItsOwnCharacter) {
    for (const auto* table : {&codepages::kDos850High, &codepages::kDos437High}) {
        std::set<char16_t> seen(table->begin(), table->end());
        EXPECT_EQ(seen.size(), 128u);
        for (const char16_t codePoint : *table)
            EXPECT_GE(codePoint, 0xA0) << "a DOS letter is no control character";
    }
}

// A byte that converts into Windows-1252 gives back the same character
// when the table's code page decodes it.
TEST(DosCodePages, ConvertedBytesKeepTheirCharacter) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
        if (!codepages::kDos850.missing[byte]) {
            EXPECT_EQ(windows1252::codePoint(codepages::kDos850.toWindows1252[byte]),
                      codepages::kDos850High[byte - 0x80])
                << byte;
        }
        if (!codepages::kDos437.missing[byte]) {
            EXPECT_EQ(windows1252::codePoint(codepages::kDos437.toWindows1252[byte]),
                      codepages::kDos437High[byte - 0x80])
                << byte;
        }
    }
}

TEST(Windows1252Byte, OfCodePoints) {
    EXPECT_EQ(codepages::windows1252Byte(U'a'), 'a');
    EXPECT_EQ(codepages::windows1252Byte(U'\u00FC'), 0xFC);
    EXPECT_EQ(codepages::windows1252Byte(U'\u20AC'), 0x80); // euro sign
    EXPECT_EQ(codepages::windows1252Byte(U'\u0153'), 0x9C); // oe ligature
    EXPECT_EQ(codepages::windows1252Byte(U'?'), '?');
    EXPECT_FALSE(codepages::windows1252Byte(U'\u03A9')); // Greek omega
    EXPECT_FALSE(codepages::windows1252Byte(U'\u0081')); // a C1 control is no character of it
    EXPECT_FALSE(codepages::windows1252Byte(U'\U0001F600'));
}

TEST(CodePageOption, BatchSpellings) {
    EXPECT_EQ(codePageFromOption("auto"), CodePage::Automatic);
    EXPECT_EQ(codePageFromOption("1252"), CodePage::Windows1252);
    EXPECT_EQ(codePageFromOption("850"), CodePage::Dos850);
    EXPECT_EQ(codePageFromOption("437"), CodePage::Dos437);
    EXPECT_EQ(codePageFromOption("utf-8"), CodePage::Utf8);
    EXPECT_EQ(codePageFromOption("UTF8"), CodePage::Utf8);
    // The spellings other tools use.
    EXPECT_EQ(codePageFromOption("cp1252"), CodePage::Windows1252);
    EXPECT_EQ(codePageFromOption("Windows-1252"), CodePage::Windows1252);
    EXPECT_EQ(codePageFromOption("latin1"), CodePage::Windows1252);
    EXPECT_EQ(codePageFromOption("CP850"), CodePage::Dos850);
    EXPECT_EQ(codePageFromOption("cp437"), CodePage::Dos437);
    EXPECT_EQ(codePageFromOption("ISO-8859-15"), CodePage::Iso885915);
    EXPECT_EQ(codePageFromOption("latin9"), CodePage::Iso885915);
    EXPECT_FALSE(codePageFromOption("iso-8859-16"));
    EXPECT_FALSE(codePageFromOption("cp"));
    EXPECT_FALSE(codePageFromOption(""));
    EXPECT_EQ(codePageName(CodePage::Dos850), "DOS 850");
    EXPECT_EQ(codePageName(CodePage::Utf8), "UTF-8");
    EXPECT_EQ(codePageName(CodePage::Iso885915), "ISO-8859-15");
}

// ISO-8859-15 is Latin-1 but for eight bytes, the euro sign at 0xA4; its
// 0x80-0x9F are control codes, which the table's code page has no
// character for.
TEST(Iso885915, DiffersFromLatin1AtItsEightBytes) {
    const codepages::ByteTable& table = codepages::kIso885915;
    const std::pair<unsigned char, unsigned char> cases[] = {
        {'A', 'A'},   {0xA4, 0x80}, {0xA6, 0x8A}, {0xA8, 0x9A}, {0xB4, 0x8E},
        {0xB8, 0x9E}, {0xBC, 0x8C}, {0xBD, 0x9C}, {0xBE, 0x9F}, {0xE4, 0xE4},
        {0xA3, 0xA3}, {0xFF, 0xFF}, {0xB0, 0xB0}};
    for (const auto& [byte, windows] : cases) {
        EXPECT_EQ(table.toWindows1252[byte], windows) << int(byte);
        EXPECT_FALSE(table.missing[byte]) << int(byte);
    }
    for (int byte = 0x80; byte < 0xA0; ++byte) {
        EXPECT_TRUE(table.missing[byte]) << byte;
        EXPECT_EQ(table.toWindows1252[byte], '?') << byte;
    }
}

// Only the case of the ASCII letters is ignored, whatever the locale: a
// Latin-1 capital or a blank around the word is no spelling of a code page.
TEST(CodePageOption, AsciiCaseOnly) {
    const std::pair<const char*, std::optional<CodePage>> cases[] = {
        {"AUTO", CodePage::Automatic}, {"Auto", CodePage::Automatic}, {"Utf-8", CodePage::Utf8},
        {"uTf8", CodePage::Utf8},      {"\xC1UTO", std::nullopt},     {"auto ", std::nullopt},
        {" 850", std::nullopt},        {"utf_8", std::nullopt},       {"UTF-", std::nullopt},
    };
    for (const auto& [spelling, codePage] : cases)
        EXPECT_EQ(codePageFromOption(spelling), codePage) << spelling;
}

} // namespace
