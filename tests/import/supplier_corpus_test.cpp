// Every kind of list suppliers send reads with no wrong character by
// default: the code page is recognised from the text, never by byte ranges
// alone (a Windows-1252 list with „quotes“ once came out as "äExtraô", a DOS
// list's 90° as "90ø").
#include "import/code_page_detection.h"
#include "import/import_report.h"
#include "import/price_list_import.h"
#include "import_test_support.h"
#include "supplier_lists.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace supplierlists;

class FieldSink : public ImportSink {
public:
    void addLine(std::string_view, const DecodedLine& fields, const PreparedLine*) override {
        descriptions.emplace_back(fields.fields[2].text);
        fillers.emplace_back(fields.fields[11].text);
        prices.push_back(fields.fields[9].price);
    }
    std::vector<std::string> descriptions;
    std::vector<std::string> fillers;
    std::vector<std::optional<double>> prices;
};

// Characters that differ between what was read and what should be.
std::size_t wrongCharacters(const std::string& got, const std::string& expected) {
    std::size_t wrong =
        got.size() > expected.size() ? got.size() - expected.size() : expected.size() - got.size();
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        wrong += got[i] != expected[i];
    return wrong;
}

struct CorpusCase {
    Recipe recipe;
    CodePage readAs;
    bool clearCut; // the recognition must be sure (no warning)
};

class SupplierCorpus : public testing::TestWithParam<CorpusCase> {
protected:
    TempDir m_dir;
};

TEST_P(SupplierCorpus, ReadsWithNoWrongCharacter) {
    const CorpusCase& c = GetParam();
    const SupplierList list = makeList(c.recipe);
    FieldSink sink;
    const ImportResult result = importPriceList(m_dir.write("list.txt", list.bytes), sink, nullptr);
    // A list that happens to hold no high byte is plain ASCII.
    EXPECT_EQ(result.codePage, hasHighBytes(list.bytes) ? c.readAs : CodePage::Windows1252);
    if (c.clearCut)
        EXPECT_TRUE(result.codePageClearCut) << importNotes(result);
    EXPECT_EQ(result.charactersReplaced, 0u);
    ASSERT_EQ(sink.descriptions.size(), list.lines.size());
    std::size_t wrong = 0;
    std::string first;
    for (std::size_t i = 0; i < list.lines.size(); ++i) {
        const std::size_t here = wrongCharacters(sink.descriptions[i], list.lines[i].description) +
                                 wrongCharacters(sink.fillers[i], list.lines[i].filler);
        if (here > 0 && first.empty())
            first = "line " + std::to_string(i + 1) + ": '" + sink.descriptions[i] + "' / '" +
                    sink.fillers[i] + "' for '" + list.lines[i].description + "' / '" +
                    list.lines[i].filler + "'";
        wrong += here;
        // The fields behind the text stand where they belong.
        EXPECT_EQ(sink.prices[i], list.lines[i].priceCents / 100.0) << "line " << i + 1;
    }
    EXPECT_EQ(wrong, 0u) << first;
}

std::vector<CorpusCase> corpus() {
    using E = Encoding;
    using T = Text;
    const CodePage w = CodePage::Windows1252;
    const CodePage dos = CodePage::Dos850;
    const CodePage utf8 = CodePage::Utf8;
    std::vector<CorpusCase> cases = {
        {{"Dos850Umlauts", T::GermanUmlauts, E::Dos850, 300}, dos, true},
        {{"Dos850UnitsNoUmlauts", T::DosUnits, E::Dos850, 300}, dos, true},
        {{"Dos437Umlauts", T::GermanUmlauts, E::Dos437, 300}, dos, true},
        {{"Dos437Units", T::DosUnits, E::Dos437, 300}, dos, true},
        {{"Dos850French", T::French, E::Dos850, 300}, dos, true},
        {{"Windows1252Umlauts", T::GermanUmlauts, E::Windows1252, 300}, w, true},
        {{"Windows1252Quotes20", T::QuotedNames, E::Windows1252, 300, 20}, w, true},
        {{"Windows1252Quotes35", T::QuotedNames, E::Windows1252, 300, 35}, w, true},
        {{"Windows1252Quotes50", T::QuotedNames, E::Windows1252, 300, 50}, w, true},
        {{"Windows1252OnlyQuotes", T::OnlyQuotes, E::Windows1252, 300}, w, true},
        {{"Windows1252OnlyEuro", T::OnlyEuro, E::Windows1252, 300}, w, true},
        {{"Windows1252OnlyDash", T::OnlyDash, E::Windows1252, 300}, w, true},
        {{"Windows1252OnlyEllipsis", T::OnlyEllipsis, E::Windows1252, 300}, w, true},
        {{"Windows1252EuroOverUmlauts", T::EuroOverUmlauts, E::Windows1252, 300}, w, true},
        {{"Windows1252French", T::French, E::Windows1252, 300}, w, true},
        {{"Windows1252Units", T::Units1252, E::Windows1252, 300}, w, true},
        {{"Utf8Umlauts", T::GermanUmlauts, E::Utf8, 300}, utf8, true},
        {{"Utf8WithByteOrderMark", T::QuotedNames, E::Utf8WithByteOrderMark, 300, 35}, utf8, true},
        {{"Utf8French", T::French, E::Utf8, 300}, utf8, true},
        {{"Utf8EuroOverUmlauts", T::EuroOverUmlauts, E::Utf8, 300}, utf8, true},
        {{"Utf8PaddedByBytes", T::GermanUmlauts, E::Utf8PaddedByBytes, 300}, utf8, true},
    };
    // A one-line list of each kind: its text must still read right, though
    // one line may hold too little to be sure of (a lone "…" reads as "à"
    // in DOS).
    const std::size_t many = cases.size();
    for (std::size_t i = 0; i < many; ++i) {
        CorpusCase one = cases[i];
        one.recipe.name = "OneLine" + one.recipe.name;
        one.recipe.lines = 1;
        one.clearCut = false;
        cases.push_back(one);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, SupplierCorpus, testing::ValuesIn(corpus()),
                         [](const auto& info) { return info.param.recipe.name; });

struct MixedCase {
    const char* name;
    Recipe head;
    Recipe tail;
    CodePage readAs;
    CodePage tailReadAs;
};

class MixedList : public testing::TestWithParam<MixedCase> {};

// A list whose tail was appended in another code page is read line by line
// where each line clearly reads in one, and that is reported, not guessed
// silently ("Fu\xC3\x9F" + "boden" came out as "FuÃŸboden").
TEST_P(MixedList, ReadsEachLineInItsOwnCodePageAndSaysSo) {
    const MixedCase& c = GetParam();
    TempDir dir;
    const SupplierList head = makeList(c.head);
    const SupplierList tail = makeList(c.tail);
    FieldSink sink;
    const ImportResult result =
        importPriceList(dir.write("list.txt", head.bytes + tail.bytes), sink, nullptr);
    EXPECT_EQ(result.codePage, c.readAs);
    EXPECT_GT(result.linesInOtherCodePages[static_cast<std::size_t>(c.tailReadAs)], 0u);
    EXPECT_NE(
        importNotes(result).find(std::string("read as ") + std::string(codePageName(c.tailReadAs))),
        std::string::npos)
        << importNotes(result);
    std::vector<ListLine> lines = head.lines;
    lines.insert(lines.end(), tail.lines.begin(), tail.lines.end());
    ASSERT_EQ(sink.descriptions.size(), lines.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        wrong += wrongCharacters(sink.descriptions[i], lines[i].description) +
                 wrongCharacters(sink.fillers[i], lines[i].filler);
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MixedList,
    testing::Values(MixedCase{"Windows1252ThenUtf8",
                              {"Head", Text::GermanUmlauts, Encoding::Windows1252, 200},
                              {"Tail", Text::GermanUmlauts, Encoding::Utf8, 100},
                              CodePage::Windows1252,
                              CodePage::Utf8},
                    MixedCase{"Dos850ThenWindows1252",
                              {"Head", Text::GermanUmlauts, Encoding::Dos850, 200},
                              {"Tail", Text::GermanUmlauts, Encoding::Windows1252, 100},
                              CodePage::Dos850,
                              CodePage::Windows1252}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
