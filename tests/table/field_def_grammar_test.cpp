// The column-definition grammar: item forms, type characters, sizes and errors.
#include "table/csv_error.h"
#include "table/field_def_grammar.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Thirteen items, each a name and an optional type part: $ with a size makes a text column, % an
// integer and & a float.
constexpr const char* kProgramDefinition =
    "BBN:$7,NUMMER:$11,BEZEICHNUNG:$29,EAN:$13,INFO:$1,WARENGRUPPE:%,VERPACKUNGSEINHEIT:%,"
    "RABATTGRUPPE:%,MWST:%,GRUNDPREIS:&,UVP:&,LEER:$33,ZUSATZ:$12";

TEST(FieldDefGrammar, TheProgramsDefinition) {
    // The file name passed here is the prefix of every error message, as the Errors test shows
    // with "TD.csv".
    const auto items = parseCsvFieldDef(kProgramDefinition, ',', "TD.csv");
    ASSERT_EQ(items.size(), 13u);
    using K = CsvColumnKind;
    using T = TFieldType;
    // Each expected item is name, field type, size and column kind. Only string columns carry a
    // size; the numeric ones keep 0.
    const CsvFieldDefItem expected[] = {
        {"BBN", T::ftString, 7, K::Text},
        {"NUMMER", T::ftString, 11, K::Text},
        {"BEZEICHNUNG", T::ftString, 29, K::Text},
        {"EAN", T::ftString, 13, K::Text},
        {"INFO", T::ftString, 1, K::Text},
        {"WARENGRUPPE", T::ftInteger, 0, K::Number},
        {"VERPACKUNGSEINHEIT", T::ftInteger, 0, K::Number},
        {"RABATTGRUPPE", T::ftInteger, 0, K::Number},
        {"MWST", T::ftInteger, 0, K::Number},
        {"GRUNDPREIS", T::ftFloat, 0, K::Number},
        {"UVP", T::ftFloat, 0, K::Number},
        {"LEER", T::ftString, 33, K::Text},
        {"ZUSATZ", T::ftString, 12, K::Text},
    };
    // The index is streamed with each failure so it names the position that went wrong.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], expected[i]) << i;
    // columnNamesLine joins only the names with the separator and drops every type part.
    EXPECT_EQ(columnNamesLine(items, ','),
              "BBN,NUMMER,BEZEICHNUNG,EAN,INFO,WARENGRUPPE,VERPACKUNGSEINHEIT,RABATTGRUPPE,MWST,"
              "GRUNDPREIS,UVP,LEER,ZUSATZ");
}

struct ItemCase {
    const char* item;
    CsvFieldDefItem expected;
};

TEST(FieldDefGrammar, ItemForms) {
    using K = CsvColumnKind;
    using T = TFieldType;
    // A bare name becomes a string of size 80. So does a size that is missing, non-numeric, zero,
    // negative or beyond 32 bits, and so do the type texts A and string. Digits after % are
    // ignored. Surrounding blanks and tabs are trimmed. In A;B:$3 the colon splits off the type
    // and the semicolon stays in the name.
    const ItemCase cases[] = {
        {"NAME", {"NAME", T::ftString, 80, K::Text}},
        {" \tNAME\t ", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:$", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:$5", {"NAME", T::ftString, 5, K::Text}},
        {"NAME;$5", {"NAME", T::ftString, 5, K::Text}},
        {"NAME;%", {"NAME", T::ftInteger, 0, K::Number}},
        {"NAME:$x", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:$0", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:$-3", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:A", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:string", {"NAME", T::ftString, 80, K::Text}},
        {"NAME:%99", {"NAME", T::ftInteger, 0, K::Number}},
        {"NAME:&", {"NAME", T::ftFloat, 0, K::Number}},
        {"NAME:!", {"NAME", T::ftBoolean, 0, K::Number}},
        {"NAME:@", {"NAME", T::ftDateTime, 0, K::DateTimeText}},
        {"NAME:/", {"NAME", T::ftDate, 0, K::DateText}},
        {"NAME:*", {"NAME", T::ftTime, 0, K::TimeText}},
        {"NAME:#", {"NAME", T::ftDateTime, 0, K::UnixTime}},
        {"NAME:-", {"NAME", T::ftDateTime, 0, K::ZonedUnixTime}},
        {"A;B:$3", {"A;B", T::ftString, 3, K::Text}},
        {"N:$1234567890123", {"N", T::ftString, 80, K::Text}}, // beyond 32 bits
    };
    for (const ItemCase& c : cases)
        EXPECT_EQ(parseCsvFieldDefItem(c.item, "f"), c.expected) << c.item;
}

// Pins the numeric values of the kinds, 1 to 7. DateText and TimeText come after the two unix-time
// kinds, so any order that follows the grammar's characters is not the numbering.
TEST(FieldDefGrammar, KindNumbers) {
    EXPECT_EQ(static_cast<int>(CsvColumnKind::Text), 1);
    EXPECT_EQ(static_cast<int>(CsvColumnKind::Number), 2);
    EXPECT_EQ(static_cast<int>(CsvColumnKind::DateTimeText), 3);
    EXPECT_EQ(static_cast<int>(CsvColumnKind::UnixTime), 4);
    EXPECT_EQ(static_cast<int>(CsvColumnKind::ZonedUnixTime), 5);
    EXPECT_EQ(static_cast<int>(CsvColumnKind::DateText), 6);
    EXPECT_EQ(static_cast<int>(CsvColumnKind::TimeText), 7);
}

struct ErrorCase {
    const char* definition;
    const char* message;
};

// An empty definition reports a mismatch. A bad type character is echoed after the message, and is
// empty for NAME: with nothing after it. An empty item, a missing name or a blank item each give
// the generic parse error.
TEST(FieldDefGrammar, Errors) {
    const ErrorCase cases[] = {
        {"",
         "TD.csv: Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match"},
        {"A,NAME:7", "TD.csv: Invalid field type character: 7"},
        {"NAME:?", "TD.csv: Invalid field type character: ?"},
        {"NAME:", "TD.csv: Invalid field type character: "},
        {"A,,B", "TD.csv: Unexpected error parsing CSV Field Definitions"},
        {":$5", "TD.csv: Unexpected error parsing CSV Field Definitions"},
        {"A, ", "TD.csv: Unexpected error parsing CSV Field Definitions"},
    };
    for (const ErrorCase& c : cases) {
        try {
            parseCsvFieldDef(c.definition, ',', "TD.csv");
            // Reached only when no exception was thrown. An exception of another type escapes the
            // try and fails the test on its own.
            ADD_FAILURE() << "accepted '" << c.definition << "'";
        } catch (const ECsvDataSetError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.definition;
        }
    }
}

// Splitting ignores quotes, and the item count is capped at 80.
TEST(FieldDefGrammar, SplitsWithoutQuotesAndWithinTheLimits) {
    // A quote has no meaning in a definition string.
    const auto items = parseCsvFieldDef("\"A,B\"", ',', "f");
    ASSERT_EQ(items.size(), 2u);
    // The quote stays as part of the first name.
    EXPECT_EQ(items[0].name, "\"A");
    EXPECT_EQ(items[1].name, "B\"");

    std::string eighty = "C0";
    for (int i = 1; i < 80; ++i)
        eighty += ",C" + std::to_string(i);
    // C0 to C79 make exactly 80 items, the most accepted.
    EXPECT_EQ(parseCsvFieldDef(eighty, ',', "f").size(), 80u);
    // An 81st item throws ERangeError, not ECsvDataSetError.
    EXPECT_THROW(parseCsvFieldDef(eighty + ",C80", ',', "f"), ERangeError);

    // With ';' as the separator, the colon of each item still splits off its type.
    EXPECT_EQ(parseCsvFieldDef("A:%;B:&", ';', "f").size(), 2u);
}

} // namespace
