// The row search of the find bar: what the grid shows is what is found.
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"
#include "table/csv_data_set.h"
#include "table/row_matcher.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

// Pins the currency format for one test and restores the old one.
class FormatScope {
public:
    explicit FormatScope(const FormatSettings& settings)
        : m_old(formatSettings()) {
        setFormatSettings(settings);
    }
    ~FormatScope() { setFormatSettings(m_old); }

private:
    FormatSettings m_old;
};

FormatSettings germanEuro() {
    FormatSettings format;
    format.decimalSeparator = ',';
    format.thousandSeparator = '.';
    format.currencyString = "\x80"; // the euro sign in Windows-1252
    format.currencyFormat = 3;      // "1 €"
    format.negCurrFormat = 8;       // "-1 €"
    format.currencyDecimals = 2;
    return format;
}

class RowMatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        setupPriceListTable(m_table);
        m_table.setFileName((std::filesystem::temp_directory_path() /
                             ("trelm-row-matcher-" + std::to_string(::getpid()) + ".csv"))
                                .string());
        m_table.setSavesChanges(false);
        m_table.open();
    }

    // Appends a row: BBN, NUMMER, BEZEICHNUNG, WARENGRUPPE, GRUNDPREIS (null
    // when none), through the table's own cell texts.
    void addRow(const std::string& bbn, const std::string& number, const std::string& text,
                std::optional<int> group = {}, std::optional<double> price = {}) {
        std::vector<std::string> cells(13);
        auto set = [&](const char* name, const FieldValue& value) {
            cells[static_cast<std::size_t>(m_table.fieldByName(name).fieldNo() - 1)] =
                m_table.cellTextFor(m_table.fieldByName(name), &value);
        };
        set("BBN", bbn);
        set("NUMMER", number);
        set("BEZEICHNUNG", text);
        if (group)
            set("WARENGRUPPE", *group);
        if (price)
            set("GRUNDPREIS", *price);
        std::vector<std::string_view> views(cells.begin(), cells.end());
        m_table.appendRowCells(views);
    }

    std::vector<const TField*> allFields() const {
        std::vector<const TField*> fields;
        for (int i = 0; i < m_table.fieldCount(); ++i)
            fields.push_back(&m_table.field(i));
        return fields;
    }

    std::vector<int> matches(const std::string& text) const {
        return RowMatcher(m_table, allFields(), text).allMatches();
    }

    TCsvDataSet m_table;
};

using Rows = std::vector<int>;

TEST_F(RowMatcherTest, FindsTextsAsTheGridShowsThem) {
    FormatScope euro(germanEuro());
    addRow("A1", "4711", "Schl\xFCssel gro\xDF", 7, 1234.5);         // 0
    addRow("B2", "0815", "Rohr 1\", verzinkt", 12, 0.99);            // 1: a quoted cell
    addRow("C3", "ABC", "\xC4RMEL \xC9t\xE9", std::nullopt, 512.25); // 2
    addRow("D4", "DEF", "Back\\slash", 70);                          // 3
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"SubstringIgnoringCase", "SCHL", {0}},
        {"UmlautUpperFindsLower", "SCHL\xDCSSEL", {0}},
        {"UmlautLowerFindsUpper", "\xE4rmel", {2}},
        {"AccentedCase", "\xC9T\xC9", {2}},
        {"SharpSItself", "gro\xDF", {0}},
        {"QuotedCellShowsUnquoted", "1\", v", {1}},
        {"BackslashCell", "k\\s", {3}},
        {"IntegerCell", "70", {3}},
        // WARENGRUPPE 12, 512,25 €, and 1.234,50 € in its plain form 1234.50.
        {"IntegerOrPriceDigits", "12", {0, 1, 2}},
        {"PriceAsShownWithThousands", "1.234,50", {0}},
        {"PriceCurrencySign", "50 \x80", {0}},
        {"PriceLeadingZero", "0,99", {1}},
        {"PricePlainWithPoint", "1234.5", {0}},
        {"PricePlainWithComma", "1234,50", {0}},
        {"PricePlainPartOfTheDecimals", "234,5", {0}},
        {"PricePlainLeadingZero", "0.99", {1}},
        {"PricePlainNoFalseThousands", "1.2345", {}},
        {"PricePlainNotAcrossTheMark", "12345", {}},
        {"PriceWithDecimals", "512,2", {2}},
        {"PriceDigitsWithoutTheSeparator", "5122", {}},
        {"NoSpanAcrossFields", "ABCSchl", {}},
        {"Nothing", "zzz", {}},
        {"Empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.text), c.rows) << c.name;
}

// A price is found as people write it, in either locale, also a negative
// one and one the table reads through its own read (a stored form other
// than plain decimal).
TEST_F(RowMatcherTest, FindsNumbersInTheirPlainForm) {
    struct Case {
        const char* name;
        FormatSettings format;
        std::string text;
        Rows rows;
    };
    FormatSettings english;
    english.decimalSeparator = '.';
    english.thousandSeparator = ',';
    english.currencyString = "$";
    english.currencyFormat = 0;
    english.negCurrFormat = 1;
    english.currencyDecimals = 2;
    addRow("A", "1", "Heizkörper", std::nullopt, 9371.57); // 0
    addRow("B", "2", "Ventil", std::nullopt, -12.5);       // 1
    addRow("C", "3", "Rohr", std::nullopt, 0.5);           // 2
    const std::vector<Case> cases = {
        {"GermanShown", germanEuro(), "9.371,57", {0}},
        {"GermanPlainComma", germanEuro(), "9371,57", {0}},
        {"GermanPlainPoint", germanEuro(), "9371.57", {0}},
        {"GermanNegativePlain", germanEuro(), "-12.50", {1}},
        {"GermanNegativeComma", germanEuro(), "-12,5", {1}},
        {"GermanTrailingZero", germanEuro(), "0.50", {2}},
        {"EnglishShown", english, "9,371.57", {0}},
        {"EnglishPlainComma", english, "9371,57", {0}},
        {"EnglishPlainPoint", english, "9371.57", {0}},
        {"DigitsOnly", germanEuro(), "9371", {0}},
        {"NoNumberNoPlainForm", germanEuro(), "9371,5x", {}},
    };
    for (const Case& c : cases) {
        FormatScope scope(c.format);
        EXPECT_EQ(matches(c.text), c.rows) << c.name;
    }
    // A stored form with more decimals than shown is read through the
    // table, and found in its plain form all the same.
    FormatScope euro(germanEuro());
    m_table.last();
    m_table.edit();
    m_table.fieldByName("GRUNDPREIS").setAsFloat(4711.571);
    m_table.post();
    EXPECT_EQ(matches("4711.57"), (Rows{2}));
    EXPECT_EQ(matches("4711,57"), (Rows{2}));
    EXPECT_EQ(matches("4711.571"), (Rows{})) << "only the decimals shown count";
}

TEST_F(RowMatcherTest, OnlyTheGivenFieldsAreSearched) {
    addRow("X", "1", "Hammer");
    addRow("Y", "2", "Zange");
    std::vector<const TField*> onlyNumber = {&m_table.fieldByName("NUMMER")};
    EXPECT_EQ(RowMatcher(m_table, onlyNumber, "hammer").allMatches(), Rows{});
    EXPECT_EQ(RowMatcher(m_table, onlyNumber, "2").allMatches(), Rows{1});
}

TEST_F(RowMatcherTest, FindWrapsBothWays) {
    for (const char* text : {"a match", "none", "match b", "none", "none"})
        addRow("", "", text);
    const RowMatcher matcher(m_table, allFields(), "MATCH");
    EXPECT_EQ(matcher.find(0, true), 0); // the starting row counts
    EXPECT_EQ(matcher.find(1, true), 2);
    EXPECT_EQ(matcher.find(3, true), 0); // wraps at the end
    EXPECT_EQ(matcher.find(1, false), 0);
    EXPECT_EQ(matcher.find(-1, false), 2); // from the last row backwards
    EXPECT_EQ(matcher.find(0, false), 0);
    EXPECT_EQ(RowMatcher(m_table, allFields(), "absent").find(0, true), -1);
    EXPECT_EQ(matcher.countMatches(), 2);
}

// The fast byte search must agree with the plain rule (every field's shown
// text, folded) on a generated list full of traps: quotes, commas, tabs,
// umlauts, blank and signed prices, letters in integer fields.
TEST_F(RowMatcherTest, AgreesWithTheShownTextsOfAGeneratedList) {
    FormatScope euro(germanEuro());
    const std::string path = m_table.fileName() + ".list";
    writePriceListFile(path, 3000, 7, true);
    importFile(m_table, path, nullptr, ',');
    std::filesystem::remove(path);
    ASSERT_GT(m_table.rowCount(), 2000);
    const std::vector<const TField*> fields = allFields();
    for (const std::string text : {"e", "GR\xDC", "\"", ",", "0", "19", ",5", "\x80", "00 \x80",
                                   "a\tb", "  ", "4", "-", "99,"}) {
        std::string folded;
        for (const char c : text)
            folded.push_back(
                static_cast<char>(windows1252::kLowerCase[static_cast<unsigned char>(c)]));
        Rows expected;
        for (int row = 0; row < m_table.rowCount(); ++row) {
            for (const TField* field : fields) {
                std::string shown =
                    fieldDisplayText(*field, m_table.fieldValueAt(row, *field), formatSettings());
                for (char& c : shown)
                    c = static_cast<char>(windows1252::kLowerCase[static_cast<unsigned char>(c)]);
                if (shown.find(folded) != std::string::npos) {
                    expected.push_back(row);
                    break;
                }
                // A number also in its plain form: the shown text without
                // thousands separators, its decimal mark a point; the
                // search text with a point for a comma.
                const bool plainText = text.find_first_of("0123456789") != std::string::npos &&
                                       text.find_first_not_of("0123456789.,-") == std::string::npos;
                const auto value = m_table.fieldValueAt(row, *field);
                if (!plainText || !value || !std::holds_alternative<double>(*value))
                    continue;
                std::string plain;
                for (const char c : shown) {
                    if (c == formatSettings().thousandSeparator)
                        continue;
                    plain.push_back(c == formatSettings().decimalSeparator ? '.' : c);
                }
                std::string needle = text;
                std::replace(needle.begin(), needle.end(), ',', '.');
                if (plain.find(needle) != std::string::npos) {
                    expected.push_back(row);
                    break;
                }
            }
        }
        const RowMatcher matcher(m_table, fields, text);
        EXPECT_EQ(matcher.allMatches(), expected) << text;
        EXPECT_EQ(matcher.countMatches(), static_cast<int>(expected.size())) << text;
    }
}

// A big table is searched on several threads in chunks: the first hit of
// a walk, the wrap at either end, hits at chunk borders and the order of
// all matches must be what a walk of one row at a time gives. The list has
// quoted cells and odd prices, whose shown text comes through the table.
TEST_F(RowMatcherTest, ThreadedSearchAgreesWithARowByRowWalk) {
    FormatScope euro(germanEuro());
    const std::string path = m_table.fileName() + ".list";
    writePriceListFile(path, 340000, 11, true);
    importFile(m_table, path, nullptr, ',');
    std::filesystem::remove(path);
    const int rows = m_table.rowCount();
    ASSERT_GT(rows, 330000);
    const std::vector<const TField*> fields = allFields();
    const auto cell = [&](int row, const char* name) {
        const auto value = m_table.fieldValueAt(row, m_table.fieldByName(name));
        return value ? std::get<std::string>(*value) : std::string();
    };
    // Texts that stand in one row far from the start, in a few rows, in
    // many, and in none.
    const std::vector<std::string> texts = {
        cell(rows - 3, "NUMMER"), cell(70000, "NUMMER"), cell(65536, "EAN"), "\"", "e",
        "no such article"};
    for (const std::string& text : texts) {
        const RowMatcher matcher(m_table, fields, text);
        Rows expected;
        for (int row = 0; row < rows; ++row) {
            if (matcher.matches(row))
                expected.push_back(row);
        }
        EXPECT_EQ(matcher.allMatches(), expected) << text;
        for (const auto& [begin, end] : {std::pair{0, 1}, std::pair{65535, 200001},
                                         std::pair{131072, rows}, std::pair{rows - 10, rows + 5}}) {
            Rows part;
            std::copy_if(expected.begin(), expected.end(), std::back_inserter(part),
                         [&](int row) { return row >= begin && row < end; });
            EXPECT_EQ(matcher.allMatches(begin, end), part) << text << " " << begin;
        }
        const auto walk = [&](int from, bool forward) {
            for (int step = 0; step < rows; ++step) {
                const int row = ((forward ? from + step : from - step) % rows + rows) % rows;
                if (std::binary_search(expected.begin(), expected.end(), row))
                    return row;
            }
            return -1;
        };
        for (const int from : {0, 1, 65536, 70001, rows / 2, rows - 3, rows - 1}) {
            EXPECT_EQ(matcher.find(from, true), walk(from, true)) << text << " from " << from;
            EXPECT_EQ(matcher.find(from, false), walk(from, false)) << text << " back " << from;
        }
    }
}

// Every upper- and lower-case letter pair of Windows-1252, written out here
// rather than derived from the table under test: the letters of ASCII, of
// Latin-1 (À to Þ but for ×), and the four of 0x8A to 0x9F.
struct CasePair {
    unsigned char upper, lower;
    const char* letters;
};

std::vector<CasePair> windows1252CasePairs() {
    std::vector<CasePair> pairs = {
        {0x8A, 0x9A, "S caron"},      {0x8C, 0x9C, "OE"},          {0x8E, 0x9E, "Z caron"},
        {0x9F, 0xFF, "Y diaeresis"},  {0xC0, 0xE0, "A grave"},     {0xC1, 0xE1, "A acute"},
        {0xC2, 0xE2, "A circumflex"}, {0xC3, 0xE3, "A tilde"},     {0xC4, 0xE4, "A diaeresis"},
        {0xC5, 0xE5, "A ring"},       {0xC6, 0xE6, "AE"},          {0xC7, 0xE7, "C cedilla"},
        {0xC8, 0xE8, "E grave"},      {0xC9, 0xE9, "E acute"},     {0xCA, 0xEA, "E circumflex"},
        {0xCB, 0xEB, "E diaeresis"},  {0xCC, 0xEC, "I grave"},     {0xCD, 0xED, "I acute"},
        {0xCE, 0xEE, "I circumflex"}, {0xCF, 0xEF, "I diaeresis"}, {0xD0, 0xF0, "Eth"},
        {0xD1, 0xF1, "N tilde"},      {0xD2, 0xF2, "O grave"},     {0xD3, 0xF3, "O acute"},
        {0xD4, 0xF4, "O circumflex"}, {0xD5, 0xF5, "O tilde"},     {0xD6, 0xF6, "O diaeresis"},
        {0xD8, 0xF8, "O stroke"},     {0xD9, 0xF9, "U grave"},     {0xDA, 0xFA, "U acute"},
        {0xDB, 0xFB, "U circumflex"}, {0xDC, 0xFC, "U diaeresis"}, {0xDD, 0xFD, "Y acute"},
        {0xDE, 0xFE, "Thorn"},
    };
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        pairs.push_back({c, static_cast<unsigned char>(c - 'A' + 'a'), "ASCII"});
    return pairs;
}

// Each upper-case letter folds to its lower-case one; every other byte
// (lower-case letters, ß, µ, ×, ÷, digits, signs) stays as it is.
TEST(Windows1252LetterCase, EveryUpperCaseLetterFoldsToItsPairAndNothingElseChanges) {
    std::array<unsigned char, 256> expected{};
    for (int byte = 0; byte < 256; ++byte)
        expected[std::size_t(byte)] = static_cast<unsigned char>(byte);
    for (const CasePair& pair : windows1252CasePairs())
        expected[pair.upper] = pair.lower;
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(int(windows1252::kLowerCase[std::size_t(byte)]), int(expected[std::size_t(byte)]))
            << "byte 0x" << std::hex << byte;
    EXPECT_EQ(windows1252CasePairs().size(), 34u + 26u);
}

} // namespace
