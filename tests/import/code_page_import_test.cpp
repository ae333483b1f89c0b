#include "import/code_page_detection.h"
#include "import/line_text_converter.h"
#include "import/price_list_import.h"
#include "import/trelm_layout.h"
#include "import_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps the decoded BEZEICHNUNG, EAN and LEER of every line.
class FieldSink : public ImportSink {
public:
    void addLine(std::string_view, const DecodedLine& fields, const PreparedLine*) override {
        descriptions.emplace_back(fields.fields[2].text);
        eans.emplace_back(fields.fields[3].text);
        fillers.emplace_back(fields.fields[11].text);
    }
    std::vector<std::string> descriptions;
    std::vector<std::string> eans;
    std::vector<std::string> fillers;
};

// A Trelm line around a description given in the file's own bytes:
// `characters` is how many characters those bytes are in their code page,
// so that the fields behind it stand at their fixed character positions.
std::string lineAround(const std::string& description, std::size_t characters) {
    std::string line = "1234567"
                       "ART-0000001";
    line += description;
    line.append(29 - characters, ' ');
    line += "4001234567890";  // EAN, columns 48-60
    line += "A07001211";      // INFO .. MWST
    line += "00019990002499"; // GRUNDPREIS, UVP
    line += "filler";
    line.append(27, ' ');
    line += "zusatz      ";
    return line;
}

// The same article in the code pages price lists come in, German and
// French; `expected` is the description in the table's Windows-1252.
struct FixtureCase {
    const char* name;
    std::string description; // in the file's code page
    std::size_t characters;
    CodePage recognised;
    std::string expected;
};

const std::string kGerman1252 = "Schl\xFCssel Gr\xF6\xDF"
                                "e Ma\xDF";
const std::string kFrench1252 = "Cr\xE8me br\xFBl\xE9"
                                "e \xE0 c\xF4t\xE9";

class RecognisedFixture : public testing::TestWithParam<FixtureCase> {
protected:
    TempDir m_dir;
};

TEST_P(RecognisedFixture, ImportsIntoWindows1252WithFieldsInPlace) {
    const FixtureCase& c = GetParam();
    std::string file;
    for (int i = 0; i < 3; ++i)
        file += lineAround(c.description, c.characters) + "\r\n";
    FieldSink sink;
    const ImportResult statistics = importPriceList(m_dir.write("list.txt", file), sink, nullptr);
    EXPECT_EQ(statistics.codePage, c.recognised);
    // Each '?' of the expected text is a character the table lacks.
    const auto lacking =
        static_cast<std::uint64_t>(std::count(c.expected.begin(), c.expected.end(), '?'));
    EXPECT_EQ(statistics.charactersReplaced, 3 * lacking);
    ASSERT_EQ(sink.descriptions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.descriptions[i], c.expected);
        EXPECT_EQ(sink.eans[i], "4001234567890") << "fields behind it moved";
        EXPECT_EQ(sink.fillers[i], "filler");
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecognisedFixture,
                         testing::Values(FixtureCase{"GermanWindows1252", kGerman1252, 19,
                                                     CodePage::Windows1252, kGerman1252},
                                         FixtureCase{"GermanDos850",
                                                     "Schl\x81ssel Gr\x94\xE1"
                                                     "e Ma\xE1",
                                                     19, CodePage::Dos850, kGerman1252},
                                         FixtureCase{"GermanUtf8",
                                                     "Schl\xC3\xBCssel Gr\xC3\xB6\xC3\x9F"
                                                     "e Ma\xC3\x9F",
                                                     19, CodePage::Utf8, kGerman1252},
                                         FixtureCase{"FrenchWindows1252", kFrench1252, 19,
                                                     CodePage::Windows1252, kFrench1252},
                                         FixtureCase{"FrenchDos850",
                                                     "Cr\x8Ame br\x96l\x82"
                                                     "e \x85 c\x93t\x82",
                                                     19, CodePage::Dos850, kFrench1252},
                                         FixtureCase{"FrenchUtf8",
                                                     "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                                     "e \xC3\xA0 c\xC3\xB4t\xC3\xA9",
                                                     19, CodePage::Utf8, kFrench1252},
                                         // 0xFC is superscript n in 437 (Windows-1252 lacks it) and
                                         // superscript three in 850; the 437-only byte decides.
                                         // 0xF2 is "greater or equal" in 437
                                         // (Windows-1252 lacks it) and a
                                         // double low line in 850.
                                         FixtureCase{"Dos437ByItsOwnSign",
                                                     "M\x81ller Fl\x84"
                                                     "che \xF2 2",
                                                     17, CodePage::Dos437,
                                                     "M\xFCller Fl\xE4"
                                                     "che ? 2"},
                                         FixtureCase{"PlainAsciiUnchanged", "Schluessel Groesse",
                                                     18, CodePage::Windows1252,
                                                     "Schluessel Groesse"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 437 case above replaces one character: the count shows it.
TEST(CodePageImport, CountsCharactersTheTableLacks) {
    TempDir dir;
    FieldSink sink;
    const std::string file = lineAround("M\x81ller \xB3\xB3 \xEE", 11) + "\r\n";
    ImportOptions options;
    options.codePage = CodePage::Dos437;
    const ImportResult statistics =
        importPriceList(dir.write("list.txt", file), sink, nullptr, options);
    EXPECT_EQ(statistics.codePage, CodePage::Dos437);
    EXPECT_EQ(statistics.charactersReplaced, 3u); // two box lines, one epsilon
    ASSERT_EQ(sink.descriptions.size(), 1u);
    EXPECT_EQ(sink.descriptions[0], "M\xFCller ?? ?");
}

// A DOS list read as Windows-1252 (the user's override) keeps its bytes,
// as every import did before the recognition.
TEST(CodePageImport, OverrideWins) {
    TempDir dir;
    const std::string dos = "Schl\x81ssel";
    const std::string path = dir.write("list.txt", lineAround(dos, 9) + "\r\n");
    for (const auto& [codePage, expected] :
         std::vector<std::pair<CodePage, std::string>>{{CodePage::Windows1252, dos},
                                                       {CodePage::Dos850, "Schl\xFCssel"},
                                                       {CodePage::Utf8, "Schl?ssel"}}) {
        FieldSink sink;
        ImportOptions options;
        options.codePage = codePage;
        const ImportResult statistics = importPriceList(path, sink, nullptr, options);
        EXPECT_EQ(statistics.codePage, codePage);
        ASSERT_EQ(sink.descriptions.size(), 1u);
        EXPECT_EQ(sink.descriptions[0], expected) << codePageName(codePage);
    }
}

// Regression: a DOS list's "Schlüssel" came out with an invisible control
// character (byte 0x81, undefined in Windows-1252) where the u-umlaut belongs.
TEST(CodePageImport, DosUUmlautIsNoControlCharacter) {
    TempDir dir;
    FieldSink sink;
    importPriceList(dir.write("list.txt", lineAround("Schl\x81ssel", 9) + "\r\n"), sink, nullptr);
    ASSERT_EQ(sink.descriptions.size(), 1u);
    EXPECT_EQ(sink.descriptions[0], "Schl\xFCssel");
}

// The first umlaut comes long after the first block: the lines before it
// are ASCII and the recognition happens where it appears.
TEST(CodePageImport, RecognisesLateFirstUmlautAcrossSmallBlocks) {
    TempDir dir;
    std::string file;
    for (int i = 0; i < 200; ++i)
        file += lineAround("Plain article", 13) + "\r\n";
    file += lineAround("Stra\xC3\x9F"
                       "e",
                       6) +
            "\r\n";
    FieldSink sink;
    ImportOptions options;
    options.blockSize = 97; // lines span blocks
    const ImportResult statistics =
        importPriceList(dir.write("list.txt", file), sink, nullptr, options);
    EXPECT_EQ(statistics.codePage, CodePage::Utf8);
    ASSERT_EQ(sink.descriptions.size(), 201u);
    EXPECT_EQ(sink.descriptions[200], "Stra\xDF"
                                      "e");
    EXPECT_EQ(sink.eans[200], "4001234567890");
}

TEST(CodePageImport, Utf8ByteOrderMarkIsDropped) {
    TempDir dir;
    FieldSink sink;
    const std::string file = "\xEF\xBB\xBF" + lineAround("K\xC3\xA4se", 4) + "\r\n";
    const ImportResult statistics = importPriceList(dir.write("list.txt", file), sink, nullptr);
    EXPECT_EQ(statistics.codePage, CodePage::Utf8);
    ASSERT_EQ(sink.descriptions.size(), 1u);
    EXPECT_EQ(sink.descriptions[0], "K\xE4se");
    EXPECT_EQ(sink.eans[0], "4001234567890");
}

struct EvidenceCase {
    const char* name;
    std::string sample;
    CodePage verdict;
    bool clearCut;
};

class Recognition : public testing::TestWithParam<EvidenceCase> {};

TEST_P(Recognition, Verdict) {
    const CodePageVerdict verdict = detectCodePage(GetParam().sample);
    EXPECT_EQ(verdict.codePage, GetParam().verdict);
    EXPECT_EQ(verdict.clearCut, GetParam().clearCut);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Recognition,
    testing::Values(
        EvidenceCase{"Empty", "", CodePage::Automatic, true},
        EvidenceCase{"Ascii", "Schluessel 12,50", CodePage::Automatic, true},
        EvidenceCase{"Utf8Umlaut", "K\xC3\xA4se", CodePage::Utf8, true},
        EvidenceCase{"Utf8EuroSign", "5 \xE2\x82\xAC", CodePage::Utf8, true},
        // A sequence cut by the end of the sample is no evidence against it.
        EvidenceCase{"Utf8CutAtEnd", "K\xC3\xA4se \xE2\x82", CodePage::Utf8, true},
        EvidenceCase{"Utf8OverlongIsNot", "\xC0\xAF\xC0\xAF", CodePage::Windows1252, true},
        // "Ü“" is valid UTF-8 for a Syriac letter, which no list holds.
        EvidenceCase{"Utf8OfNoListCharacterIsNot", "\x84GR\xDC\x93 Kleber", CodePage::Windows1252,
                     true},
        EvidenceCase{"Windows1252Umlauts", "K\xE4se S\xFC\xDF", CodePage::Windows1252, true},
        EvidenceCase{"Windows1252QuotesAroundAWord", "Kleber \x84Turbo\x93 weiss",
                     CodePage::Windows1252, false},
        EvidenceCase{"Windows1252QuotesAndSharpS",
                     "Kleber \x84"
                     "Extra\x93 wei\xDF",
                     CodePage::Windows1252, true},
        EvidenceCase{"Windows1252EuroBehindPrice", "Pfand 0,25 \x80", CodePage::Windows1252, true},
        EvidenceCase{"Windows1252DashBetweenBlanks", "Rohr 10 \x96 20 mm", CodePage::Windows1252,
                     true},
        EvidenceCase{"Windows1252DegreeAndSquare", "Bogen 90\xB0 Kabel 1,5 mm\xB2",
                     CodePage::Windows1252, true},
        // A lone byte that reads sensibly either way is no evidence against
        // the format's own code page.
        EvidenceCase{"LoneTildeOrYDiaeresis",
                     "Wandhalter ab\x98"
                     "cd",
                     CodePage::Windows1252, false},
        EvidenceCase{"LoneAAcuteOrSharpS",
                     "Fu\xE1"
                     "boden",
                     CodePage::Windows1252, false},
        EvidenceCase{"DosUmlauts", "K\x84se S\x81\xE1", CodePage::Dos850, true},
        EvidenceCase{"DosUndefinedInWindows", "K\x81hler", CodePage::Dos850, true},
        EvidenceCase{"DosFrench", "caf\x82 cr\x8Ame", CodePage::Dos850, true},
        EvidenceCase{"DosUnits", "Bogen 90\xF8 Kabel 1,5 mm\xFD Rohr \x9D 20 Zoll 1\xAB\"",
                     CodePage::Dos850, true},
        EvidenceCase{"Dos437GreaterOrEqual",
                     "M\x81ller \xF2 5 St\x81"
                     "ck \xF2 10",
                     CodePage::Dos437, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HighBytes, FoundAtEveryPosition) {
    EXPECT_FALSE(hasHighBytes(""));
    EXPECT_FALSE(hasHighBytes(std::string(100, 'x')));
    for (std::size_t at = 0; at < 20; ++at) {
        std::string text(20, 'a');
        text[at] = '\x80';
        EXPECT_TRUE(hasHighBytes(text)) << at;
    }
}

TEST(LineTextConverter, CutsUtf8ByCharacters) {
    LineTextConverter converter(CodePage::Utf8);
    EXPECT_EQ(converter.rawKeepLimit(128), 512u);
    // Five two-byte characters cut to four characters.
    EXPECT_EQ(converter.convert("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96", "", 4),
              "\xE4\xF6\xFC\xC4");
    // A stray byte is one unknown character.
    EXPECT_EQ(converter.convert("a\xFF"
                                "b",
                                "", 128),
              "a?b");
    EXPECT_EQ(converter.replaced(), 1u);
    LineTextConverter dos(CodePage::Dos850);
    EXPECT_EQ(dos.rawKeepLimit(128), 128u);
}

} // namespace
