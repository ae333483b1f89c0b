// CSV line syntax: splitting, quoting, unquoting, limits and separators.
#include "table/csv_error.h"
#include "table/csv_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The cell texts of a split line, as stored (quotes and escapes kept).
std::vector<std::string> cellsOf(std::string_view line, char separator = ',',
                                 bool backslashMode = false, bool honourQuotes = true) {
    CellStarts starts;
    // splitLine records the offset of each cell's first character in starts and returns the cell
    // count; an empty line still yields one empty cell.
    const int count = splitLine(line, separator, backslashMode, honourQuotes, starts);
    std::vector<std::string> cells;
    for (int k = 0; k < count; ++k) {
        // A cell ends one character before the next cell's start, at the separator, and the last
        // cell ends at the line's end. For "a,b,c" the starts are 0, 2 and 4, so cell 0 is
        // substr(0, 1) = "a" and cell 2 runs from 4 to 5.
        const std::size_t end = k + 1 < count ? starts[k + 1] - 1u : line.size();
        cells.emplace_back(line.substr(starts[k], end - starts[k]));
    }
    return cells;
}

using Cells = std::vector<std::string>;

// One row of the table-driven split test; cells holds the expected texts with quotes and escapes
// kept.
struct SplitCase {
    const char* name;
    std::string line;
    char separator;
    bool backslashMode;
    bool honourQuotes;
    Cells cells;
};

// The cases show that a quote opens quoting even mid-cell. A backslash escapes a quote only in
// backslash mode, and only inside quotes. With honourQuotes off, quotes are plain characters.
TEST(SplitLine, CellsOfLines) {
    const SplitCase cases[] = {
        {"three cells", "a,b,c", ',', false, true, {"a", "b", "c"}},
        {"only separators", ",,", ',', false, true, {"", "", ""}},
        {"empty line", "", ',', false, true, {""}},
        {"quoted separator", "a,\"b,c\",d", ',', false, true, {"a", "\"b,c\"", "d"}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x", ',', false, true, {"\"say \"\"hi\"\"\"", "x"}},
        {"quote opens mid-cell", "ab\"c,d\"e,f", ',', false, true, {"ab\"c,d\"e", "f"}},
        {"backslash escapes quote", "\"a\\\",b\",c", ',', true, true, {"\"a\\\",b\"", "c"}},
        {"backslash plain outside backslash mode",
         "\"a\\\",b\",c",
         ',',
         false,
         true,
         {"\"a\\\"", "b\",c"}},
        {"backslash plain outside quotes", "a\\,b", ',', true, true, {"a\\", "b"}},
        {"quotes off", "a\"b,c\"d", ',', false, false, {"a\"b", "c\"d"}},
        {"other separator", "a;b,c;d", ';', false, true, {"a", "b,c", "d"}},
    };
    for (const SplitCase& c : cases) {
        // The case name is streamed so a failure shows which row broke.
        EXPECT_EQ(cellsOf(c.line, c.separator, c.backslashMode, c.honourQuotes), c.cells) << c.name;
    }
}

TEST(SplitLine, LimitsOfCellsAndLength) {
    // 79 separators make 80 cells, the most splitLine accepts; one more separator raises
    // ERangeError with the MAXCOLUMNS message.
    const std::string seventyNine(79, ',');
    EXPECT_EQ(cellsOf(seventyNine).size(), 80u);

    const std::string eighty(80, ',');
    try {
        cellsOf(eighty);
        FAIL() << "80 separators were split";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "CsvData - Internal Limit of MAXCOLUMNS (80) reached. CSV Data "
                               "has too many columns");
    }

    // Separators inside quotes do not count.
    EXPECT_EQ(cellsOf("\"" + eighty + "\",x").size(), 2u);

    // A line of 2047 characters still splits, while 2048 raises ERangeError, so lines must stay
    // under 2048 characters.
    EXPECT_EQ(cellsOf(std::string(2047, 'x')).size(), 1u);
    EXPECT_THROW(cellsOf(std::string(2048, 'x')), ERangeError);
}

// setsBackslashMode reports whether the quoted text can only be read back in backslash mode.
struct QuoteCase {
    const char* name;
    std::string value;
    bool enquoteBackslash;
    std::string quoted;
    bool setsBackslashMode;
};

TEST(QuoteValue, QuotedForms) {
    // Control characters other than tab are dropped. CR and LF become \r and \n escapes, which
    // forces backslash mode and so also doubles any backslash already in the value.
    const QuoteCase cases[] = {
        {"separator", "A,B", false, "\"A,B\"", false},
        {"quote doubled", "say \"hi\"", false, "\"say \"\"hi\"\"\"", false},
        {"tab kept", "a\tb,c", false, "\"a\tb,c\"", false},
        {"control characters dropped", std::string("a\x01\x1f,b"), false, "\"a,b\"", false},
        {"high bytes kept", "\xe4\xf6,\xfc", false, "\"\xe4\xf6,\xfc\"", false},
        {"backslash plain in normal mode", "C:\\x,y", false, "\"C:\\x,y\"", false},
        {"backslash doubled in backslash mode", "C:\\x", true, "\"C:\\\\x\"", true},
        {"line breaks escaped", "a\r\nb", false, "\"a\\r\\nb\"", true},
        {"line break forces backslash escapes", "a\\b\n", false, "\"a\\\\b\\n\"", true},
    };
    for (const QuoteCase& c : cases) {
        // quoteValue is called whether or not the value needs quoting; the case's quoted field
        // gives the expected text.
        const QuotedValue q = quoteValue(c.value, c.enquoteBackslash);
        EXPECT_EQ(q.text, c.quoted) << c.name;
        EXPECT_EQ(q.setsBackslashMode, c.setsBackslashMode) << c.name;
    }
}

struct UnquoteCase {
    const char* name;
    std::string cell;
    bool backslashMode;
    std::string value;
};

TEST(UnquoteValue, Values) {
    // unquoteValue strips the outer quotes, so a cell shorter than two characters gives "".
    // Doubled quotes collapse in either mode and a lone inner quote stays. Backslash escapes apply
    // only in backslash mode, where an unknown escape such as \q keeps the letter.
    const UnquoteCase cases[] = {
        {"too short", "\"", false, ""},
        {"empty quotes", "\"\"", false, ""},
        {"separator inside", "\"b,c\"", false, "b,c"},
        {"doubled quotes", "\"say \"\"hi\"\"\"", false, "say \"hi\""},
        {"single inner quote stays", "\"a\"b\"", false, "a\"b"},
        {"backslash escapes", "\"a\\n\\r\\s\\t\\\\\\q\"", true, "a\n\r \t\\q"},
        {"backslash literal in normal mode", "\"a\\nb\"", false, "a\\nb"},
        {"escaped quote in backslash mode", "\"a\\\"b\"", true, "a\"b"},
        {"doubled quote in backslash mode", "\"a\"\"b\"", true, "a\"b"},
        {"trailing backslash disappears", "\"ab\\\"", true, "ab"},
    };
    for (const UnquoteCase& c : cases)
        EXPECT_EQ(unquoteValue(c.cell, c.backslashMode), c.value) << c.name;
}

// Every value that needs quoting comes back unchanged through quote, split and
// unquote, in the mode the quoting asked for.
TEST(QuoteValue, RoundTripThroughALine) {
    const std::string values[] = {
        "Schraube M4x20, verzinkt", "say \"hi\"",   "\"", "a,\"b\",c",  "tab\there,",
        "C:\\dir\\file, x",         "two\r\nlines", "\\", "\xe9t\xe9,",
    };
    for (const bool enquoteBackslash : {false, true}) {
        for (const std::string& value : values) {
            const QuotedValue q = quoteValue(value, enquoteBackslash);
            // The line must be split and unquoted in backslash mode whenever the caller asked for
            // it or quoting forced it; "two\r\nlines" forces it even when enquoteBackslash is
            // false.
            const bool mode = enquoteBackslash || q.setsBackslashMode;
            // Cells on both sides put the quoted value mid-line, so any separator or quote leaking
            // out of it would change the count of three.
            const std::string line = "x," + q.text + ",y";
            const auto cells = cellsOf(line, ',', mode, true);
            ASSERT_EQ(cells.size(), 3u) << line;
            EXPECT_TRUE(isQuotedCell(cells[1]));
            EXPECT_EQ(unquoteValue(cells[1], mode), value) << line;
        }
    }
}

TEST(NeedsQuoting, Triggers) {
    // A separator, a quote or a CR triggers quoting, and a backslash only when the third argument
    // is true; a tab alone never does.
    EXPECT_FALSE(needsQuoting("plain text", ',', false));
    EXPECT_FALSE(needsQuoting("tab\tonly", ',', false));
    EXPECT_FALSE(needsQuoting("back\\slash", ',', false));
    EXPECT_TRUE(needsQuoting("back\\slash", ',', true));
    EXPECT_TRUE(needsQuoting("a;b", ';', false));
    EXPECT_FALSE(needsQuoting("a;b", ',', false));
    EXPECT_TRUE(needsQuoting("q\"", ',', false));
    EXPECT_TRUE(needsQuoting("cr\r", ',', false));
}

TEST(Separator, Validation) {
    // Letters, blanks, tabs and a high byte are all accepted; int() prints the byte of a failing
    // case as a number.
    for (const char accepted : {';', '\t', ' ', '|', ',', ':', 'x', '\xa7'})
        EXPECT_NO_THROW(validateSeparator(accepted)) << int(accepted);

    struct Refused {
        char separator;
        const char* message;
    };
    // A refused printable character appears in parentheses as itself, and a control character
    // appears as # with a two-digit decimal code, so '\b' gives #08.
    const Refused refused[] = {
        {'-', "Invalid separator character (-)"},    {'\r', "Invalid separator character (#13)"},
        {'\0', "Invalid separator character (#00)"}, {'\b', "Invalid separator character (#08)"},
        {'\n', "Invalid separator character (#10)"}, {'\f', "Invalid separator character (#12)"},
        {'"', "Invalid separator character (\")"},   {'\\', "Invalid separator character (\\)"},
    };
    for (const Refused& r : refused) {
        try {
            validateSeparator(r.separator);
            ADD_FAILURE() << "accepted " << int(r.separator);
        } catch (const ECsvDataSetError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    // isValidSeparator is the non-throwing check, and it refuses these punctuation characters as
    // well.
    for (const char ch : std::string("!#$%&'*/@^"))
        EXPECT_FALSE(isValidSeparator(ch)) << ch;
}

TEST(CsvErrorText, Forms) {
    // csvErrorText joins the file name and message with ": " and appends a code in parentheses
    // when one is given. The key error text keeps a trailing blank.
    EXPECT_EQ(csvErrorText("TD.csv", "Boom"), "TD.csv: Boom");
    EXPECT_EQ(csvErrorText("TD.csv", "SetFieldData Error - Field type not handled", 6),
              "TD.csv: SetFieldData Error - Field type not handled (6)");
    EXPECT_EQ(csvKeyErrorText("TD.csv"), "TD.csv - Key is not unique ");
}

} // namespace
