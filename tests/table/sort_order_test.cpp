// Sorting: name lists, sort-list errors, NumberForCompare, the cell
// comparison and the keyed, stable sort of the rows.
#include "table/csv_error.h"
#include "table/sort_order.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(SplitNames, NamesAndLimit) {
    EXPECT_EQ(splitNames("A,B", ',', 5), (Names{"A", "B"}));
    EXPECT_EQ(splitNames("A, B", ',', 5), (Names{"A", " B"}));
    EXPECT_EQ(splitNames("", ',', 5), (Names{""}));
    EXPECT_EQ(splitNames(",", ',', 5), (Names{"", ""}));
    EXPECT_EQ(splitNames("A;B,C", ';', 5), (Names{"A", "B,C"}));
    EXPECT_EQ(splitNames("A,B,C", ',', 3), (Names{"A", "B", "C"}));
    EXPECT_EQ(splitNames("A,B,C,D", ',', 3), std::nullopt);
}

const Names kColumns = {"BBN", "NUMMER", "BEZEICHNUNG", "GRUNDPREIS", "UVP"};

TEST(SortList, ColumnsAndDirections) {
    using E = std::vector<SortListEntry>;
    EXPECT_EQ(parseSortList("Nummer,Bezeichnung", true, ',', kColumns, "f"),
              (E{{1, false}, {2, false}}));
    EXPECT_EQ(parseSortList("!UVP", true, ',', kColumns, "f"), (E{{4, true}}));
    EXPECT_EQ(parseSortList("UVP,!GRUNDPREIS", true, ',', kColumns, "f"),
              (E{{4, false}, {3, true}}));
    EXPECT_EQ(parseSortList("nummer", false, ',', kColumns, "f"), (E{{1, true}}));
    EXPECT_EQ(parseSortList("!nummer", false, ',', kColumns, "f"), (E{{1, false}}));
    EXPECT_EQ(parseSortList("UVP,UVP", true, ',', kColumns, "f"), (E{{4, false}, {4, false}}));
    EXPECT_EQ(parseSortList("UVP;BBN", true, ';', kColumns, "f"), (E{{4, false}, {0, false}}));
}

struct SortListError {
    const char* list;
    const char* message;
};

TEST(SortList, Errors) {
    const SortListError cases[] = {
        {"", "TD.csv: Sort failed. You must give a comma separated list of field names"},
        {"Nummer,,UVP", "TD.csv: Sort failed. Unable to parse field names. "},
        {",Nummer", "TD.csv: Sort failed. Unable to parse field names. "},
        {"Nummer,", "TD.csv: Sort failed. Unable to parse field names. "},
        {"Nummer, Bezeichnung", "TD.csv: Sort failed. Invalid field name in list:  Bezeichnung"},
        {"Preis", "TD.csv: Sort failed. Invalid field name in list: Preis"},
        {"!", "TD.csv: Sort failed. Invalid field name in list: "},
    };
    for (const SortListError& c : cases) {
        try {
            parseSortList(c.list, true, ',', kColumns, "TD.csv");
            ADD_FAILURE() << "accepted '" << c.list << "'";
        } catch (const ECsvDataSetError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.list;
        }
    }
    try {
        parseSortList("A,B,C,D,E,F", true, ',', kColumns, "TD.csv");
        ADD_FAILURE() << "six names for five columns";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
}

struct NumberCase {
    const char* text;
    double value;
};

TEST(NumberForCompare, KeepsOnlyNumberCharacters) {
    const NumberCase cases[] = {
        {"12.5", 12.5},
        {"1,234.5", 1234.5},                // thousands separator dropped
        {"EUR 19.99", kNoNumberForCompare}, // 'E' is kept: "E19.99" is no number
        {"", kNoNumberForCompare},
        {"abc", kNoNumberForCompare},
        {"-", 0.0}, // "-" gains a "0"
        {"5.", 5.0},
        {"-12", -12.0},
        {"1e3", 1000.0},
        {"\"12,5\"", 125.0}, // quotes and comma dropped
        {"10-20", kNoNumberForCompare},
        {"+7", 7.0},
    };
    for (const NumberCase& c : cases) {
        EXPECT_DOUBLE_EQ(numberForCompare(c.text), c.value) << c.text;
    }
}

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    bool isNumber;
    bool caseInsensitive;
    int sign;
};

TEST(CompareCells, TextAndNumberRules) {
    const CompareCase cases[] = {
        {"a cent apart", "10.00", "10.01", true, false, -1},
        {"two cents apart", "10.00", "10.02", true, false, -1},
        {"a tenth of a cent apart", "9999.955", "9999.956", true, false, -1},
        {"equal values in other forms", "10", "10.000", true, false, 0},
        {"thousands separator ignored", "1,234.50", "1234.5", true, false, 0},
        {"signed zeros equal", "-0", "+0.0", true, false, 0},
        {"huge exponents equal", "1e999", "2e999", true, false, 0},
        {"empty below every price", "", "0", true, false, -1},
        {"empty below negative price", "", "-99999.8", true, false, -1},
        {"no digits equals empty", "n/a", "", true, false, 0},
        {"numbers not texts", "9", "10", true, false, -1},
        {"texts by code", "9", "10", false, false, 1},
        {"prefix first", "ab", "abc", false, false, -1},
        {"case sensitive", "a", "B", false, false, 1},
        {"case insensitive", "a", "B", false, true, -1},
        {"case insensitive equal", "abc", "ABC", false, true, 0},
        {"accent after Z", "\xc4pfel", "Zebra", false, true, 1},
        {"accent not folded", "\xe4", "\xc4", false, true, 1},
        {"quoted cell before letters", "\"Schraube, M4\"", "Anker", false, true, -1},
        {"quoted cell before digits", "\"1,5\"", "0", false, false, -1},
    };
    for (const CompareCase& c : cases) {
        const int r = compareCells(c.a, c.b, c.isNumber, c.caseInsensitive);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.name;
        const int back = compareCells(c.b, c.a, c.isNumber, c.caseInsensitive);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.name << " (swapped)";
    }
}

std::vector<CsvRow> rowsOf(const std::vector<std::string>& lines) {
    std::vector<CsvRow> rows;
    for (const std::string& line : lines)
        rows.push_back(CsvRow::fromLine(line, ',', false, true));
    return rows;
}

std::vector<std::string> linesOf(const std::vector<CsvRow>& rows) {
    std::vector<std::string> lines;
    for (const CsvRow& row : rows)
        lines.emplace_back(row.lineText());
    return lines;
}

TEST(SortRows, ByTextThenNumber) {
    auto rows = rowsOf({"b,2", "A,3", "a,1", "\"q,x\",9", "B,1", "\xc4,0", ",5"});
    const SortColumn columns[] = {{0, false, false}, {1, true, true}};
    sortRows(rows, columns, true);
    // Case folded: A/a and B/b tie on the text and are ordered by the number,
    // descending; the quoted cell sorts by its quote; the accent after Z.
    EXPECT_EQ(linesOf(rows),
              (std::vector<std::string>{",5", "\"q,x\",9", "A,3", "a,1", "b,2", "B,1", "\xc4,0"}));
}

TEST(SortRows, EmptyNumberCellsFirstAscending) {
    auto rows = rowsOf({"x,12.5", "y,", "z,-3", "w,abc"});
    const SortColumn columns[] = {{1, true, false}};
    sortRows(rows, columns, false);
    const auto lines = linesOf(rows);
    EXPECT_EQ(lines[2], "z,-3");
    EXPECT_EQ(lines[3], "x,12.5");
}

TEST(SortRows, LongTextsThatShareAPrefix) {
    auto rows = rowsOf({"Schraube M4x20 verzinkt", "schraube M4x20 blank", "Schraube M4x2",
                        "SCHRAUBE M4x20 VERZINKT A", "Schraube"});
    const SortColumn columns[] = {{0, false, false}};
    sortRows(rows, columns, true);
    EXPECT_EQ(linesOf(rows),
              (std::vector<std::string>{"Schraube", "Schraube M4x2", "schraube M4x20 blank",
                                        "Schraube M4x20 verzinkt", "SCHRAUBE M4x20 VERZINKT A"}));
}

// Every adjacent pair of the result is in order for a transitive comparison;
// the sort must agree with compareRows on random data.
TEST(SortRows, AgreesWithTheRowComparison) {
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int k = 0; k < length; ++k)
            text.push_back("aAbB \xe9Zz"[random() % 8]);
        lines.push_back(text + "," + std::to_string(random() % 50) + "," +
                        std::to_string(random() % 10));
    }
    for (const bool caseInsensitive : {false, true}) {
        auto rows = rowsOf(lines);
        const SortColumn columns[] = {{0, false, true}, {2, false, false}};
        sortRows(rows, columns, caseInsensitive);
        for (std::size_t i = 1; i < rows.size(); ++i)
            ASSERT_LE(compareRows(rows[i - 1], rows[i], columns, caseInsensitive), 0) << i;
        auto sortedLines = linesOf(rows);
        auto original = lines;
        std::sort(sortedLines.begin(), sortedLines.end());
        std::sort(original.begin(), original.end());
        EXPECT_EQ(sortedLines, original); // a permutation: nothing lost or doubled
    }
}

// The fault this pins: numbers within 0.02 once compared equal, an "equal"
// that is not transitive, and sorted price lists kept whole runs out of order
// (9,999.96 / 9,999.95 / 9,999.97). Prices a cent or less apart, many of them
// equal, must end in exact price order in both directions, whether the price
// is the only sort column or followed by another one. The order is checked
// with the price texts read by strtod, not with the comparison under test.
TEST(SortRows, PricesEndInExactOrder) {
    std::mt19937 random(5);
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        // 9,999.90 to 9,999.99 and 0.000 to 0.995 in steps of 0.005.
        const unsigned pick = random() % 3;
        std::string price = pick == 0   ? "9999.9" + std::to_string(random() % 10)
                            : pick == 1 ? std::to_string((random() % 200) * 0.005)
                                        : "\"1,000." + std::to_string(10 + random() % 5) + "\"";
        lines.push_back(std::to_string(i % 7) + "," + price);
    }
    const auto priceOf = [](const CsvRow& row) {
        std::string text(row.getCell(1));
        std::erase_if(text, [](char ch) { return ch == ',' || ch == '"'; });
        return std::strtod(text.c_str(), nullptr);
    };
    struct OrderCase {
        const char* name;
        std::vector<SortColumn> columns;
    };
    const OrderCase cases[] = {
        {"price ascending", {{1, true, false}}},
        {"price descending", {{1, true, true}}},
        {"price ascending, then number", {{1, true, false}, {0, false, false}}},
        {"price descending, then number", {{1, true, true}, {0, false, true}}},
    };
    for (const OrderCase& c : cases) {
        auto rows = rowsOf(lines);
        sortRows(rows, c.columns, true);
        const bool descending = c.columns.front().descending;
        int outOfOrder = 0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const double before = priceOf(rows[i - 1]);
            const double after = priceOf(rows[i]);
            if (descending ? before < after : before > after)
                ++outOfOrder;
            else if (before == after && c.columns.size() > 1) {
                const std::string_view a = rows[i - 1].getCell(0), b = rows[i].getCell(0);
                if (descending ? a < b : a > b)
                    ++outOfOrder;
            }
        }
        EXPECT_EQ(outOfOrder, 0) << c.name;
        auto sortedLines = linesOf(rows);
        std::sort(sortedLines.begin(), sortedLines.end());
        auto original = lines;
        std::sort(original.begin(), original.end());
        EXPECT_EQ(sortedLines, original) << c.name;
    }
}

// The unique-key check uses the same comparison: two prices a cent apart are
// two keys.
TEST(CompareRows, PricesACentApartAreDifferentKeys) {
    const auto rows = rowsOf({"a,10.00", "b,10.01", "c,10.0"});
    const SortColumn key[] = {{1, true, false}};
    EXPECT_LT(compareRows(rows[0], rows[1], key, true), 0);
    EXPECT_EQ(compareRows(rows[0], rows[2], key, true), 0);
}

// Prices in steps of 0.005, many equal: the sort must end, stay in range,
// keep every row and put the cheapest first.
TEST(SortRows, EndsOnManyEqualAndCloseKeys) {
    std::mt19937 random(11);
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(std::to_string(i) + "," + std::to_string((random() % 400) * 0.005));
    auto rows = rowsOf(lines);
    const SortColumn columns[] = {{1, true, false}};
    sortRows(rows, columns, false);
    auto sortedLines = linesOf(rows);
    std::sort(sortedLines.begin(), sortedLines.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(sortedLines, lines);
    EXPECT_EQ(numberForCompare(rows.front().getCell(1)), 0.0);
    EXPECT_DOUBLE_EQ(numberForCompare(rows.back().getCell(1)), 1.995);
}

TEST(SortRows, ShortInputsAreLeftAlone) {
    auto one = rowsOf({"z"});
    const SortColumn columns[] = {{0, false, false}};
    sortRows(one, columns, false);
    EXPECT_EQ(linesOf(one), (std::vector<std::string>{"z"}));
    std::vector<CsvRow> none;
    sortRows(none, columns, false);
    EXPECT_TRUE(none.empty());
}

} // namespace

// The keyed sort (two threads from 50,000 rows on) must give exactly what a
// plain stable sort with the row comparison gives: the same order of keys,
// and rows equal on every sort column in their old order. The cells mix
// what price lists hold: ties, empty cells, prices with and without
// decimals and with thousands separators, texts that differ only in case
// or beyond their first 16 bytes, umlauts, quoted cells. The last cell
// numbers the rows, so that the order of ties shows.
TEST(SortRows, EqualsAStableReferenceSort) {
    std::mt19937 random(31);
    const char* const texts[] = {"",
                                 "Schraube",
                                 "schraube",
                                 "SCHRAUBE",
                                 "Schraube M4x20 verzinkt",
                                 "Schraube M4x20 verzinkt A",
                                 "Schraube M4x20 Verzinkt",
                                 "\xc4pfel",
                                 "\xe4pfel",
                                 "\xd6lfilter gro\xdf",
                                 "\xfc"
                                 "berwurf",
                                 "Zange",
                                 "\"Mutter, M4\"",
                                 "0815",
                                 "_intern"};
    const char* const numbers[] = {"",      "0",     "10",    "10.00", "10.01", "9.5",
                                   "-3",    "-3.00", "1e3",   "n/a",   "1000",  "\"1,000.5\"",
                                   "12.50", "12.5",  "-0.01", "99999", "7",     "7.000001"};
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        std::string line = texts[random() % std::size(texts)];
        line += ",";
        line += numbers[random() % std::size(numbers)];
        line += ",";
        line += texts[random() % std::size(texts)];
        line += "," + std::to_string(i);
        lines.push_back(line);
    }
    struct ReferenceCase {
        const char* name;
        std::vector<SortColumn> columns;
        bool caseInsensitive;
        std::size_t rows;
    };
    const ReferenceCase cases[] = {
        {"text, folded", {{0, false, false}}, true, 60000},
        {"text, exact, descending", {{0, false, true}}, false, 60000},
        {"number", {{1, true, false}}, true, 60000},
        {"number, descending", {{1, true, true}}, true, 60000},
        {"text then number", {{0, false, false}, {1, true, true}}, true, 60000},
        {"number then text then text",
         {{1, true, false}, {2, false, true}, {0, false, false}},
         false,
         60000},
        {"few rows, one thread", {{2, false, true}, {1, true, false}}, true, 2000},
    };
    for (const ReferenceCase& c : cases) {
        const std::vector<std::string> input(lines.begin(),
                                             lines.begin() + static_cast<long>(c.rows));
        std::vector<CsvRow> expected = rowsOf(input);
        std::stable_sort(expected.begin(), expected.end(), [&](const CsvRow& a, const CsvRow& b) {
            return compareRows(a, b, c.columns, c.caseInsensitive) < 0;
        });
        std::vector<CsvRow> rows = rowsOf(input);
        sortRows(rows, c.columns, c.caseInsensitive);
        EXPECT_EQ(linesOf(rows), linesOf(expected)) << c.name;
        // The same again with a kept scratch, as the table sorts.
        SortScratch scratch;
        std::vector<CsvRow> again = rowsOf(input);
        sortRows(again, c.columns, c.caseInsensitive, &scratch);
        sortRows(again, c.columns, c.caseInsensitive, &scratch);
        EXPECT_EQ(linesOf(again), linesOf(expected)) << c.name << " (sorted twice)";
    }
}
