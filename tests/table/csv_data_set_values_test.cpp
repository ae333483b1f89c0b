// Typed values: the cell texts that field writes produce (quoting, sizes,
// floats in any locale), reading cell texts back as typed values or null, and
// the limits of a line.
#include "db/format_settings.h"
#include "support/format_settings_guard.h"
#include "table/cell_text.h"
#include "table/csv_table_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace table_test;

namespace {

// Each test object gets a fresh TempDir, and m_file names a file inside it.
class CsvValuesTest : public ::testing::Test {
protected:
    TempDir m_dir;
    std::string m_file = m_dir.file("TD.csv");
};

// ---- Cell texts of field writes -------------------------------------------------------

TEST_F(CsvValuesTest, ExampleRowOfTheProgramTableGivesItsLine) {
    auto table = makeProgramTable(m_file);
    table->open();
    // Every column except ZUSATZ is set; LEER is set to the empty string.
    table->append();
    table->fieldByName("BBN").setAsString("A12");
    table->fieldByName("NUMMER").setAsString("4711");
    table->fieldByName("BEZEICHNUNG").setAsString("Schraube M4x20, verzinkt");
    table->fieldByName("EAN").setAsString("4006381333931");
    table->fieldByName("INFO").setAsString("A");
    table->fieldByName("WARENGRUPPE").setAsString("12");
    // "0100" written to an integer column is stored as the number 100, so its leading zero is gone
    // from the line.
    table->fieldByName("VERPACKUNGSEINHEIT").setAsString("0100");
    table->fieldByName("RABATTGRUPPE").setAsString("3");
    table->fieldByName("MWST").setAsString("1");
    table->fieldByName("GRUNDPREIS").setAsFloat(12.5);
    table->fieldByName("UVP").setAsFloat(19.99);
    table->fieldByName("LEER").setAsString("");
    table->post();

    ASSERT_EQ(table->rowCount(), 1);
    // Only BEZEICHNUNG holds the separator, so only it is quoted. The empty LEER and the unset
    // ZUSATZ both end the line as empty cells.
    EXPECT_EQ(table->rowAt(0).lineText(),
              "A12,4711,\"Schraube M4x20, verzinkt\",4006381333931,A,12,100,3,1,12.5,19.99,,");
    EXPECT_EQ(table->fieldByName("BEZEICHNUNG").asString(), "Schraube M4x20, verzinkt");
    // Both empty cells read as null, whether they were set to "" or never set.
    EXPECT_TRUE(table->fieldByName("ZUSATZ").isNull());
    EXPECT_TRUE(table->fieldByName("LEER").isNull());
}

struct StringCase {
    const char* name;
    const char* column;
    std::string value;
    // Fields of the case: the column written, the value set, the exact cell text expected in the
    // line, and the text the field returns.
    std::string cell;     // as stored in the line
    std::string readBack; // as the field reads it
};

class StringValues : public CsvValuesTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringValues, StoreAndReadBack) {
    const StringCase& c = GetParam();
    auto table = makeProgramTable(m_file);
    table->open();
    table->append();
    table->fieldByName(c.column).setAsString(c.value);
    table->post();
    const CsvColumn* column = table->findColumn(c.column);
    ASSERT_NE(column, nullptr);
    const CsvRow& row = table->rowAt(0);
    // The raw cell, untrimmed: from its start to the next separator.
    const std::string line(row.lineText());
    // cellStart gives the offset of a cell's first character. A cell ends just before the next
    // cell's start, at its separator, except at position 12, the last column, which runs to the
    // line end.
    const std::size_t start = row.cellStart(column->position);
    const std::size_t end =
        column->position == 12 ? line.size() : row.cellStart(column->position + 1) - 1u;
    EXPECT_EQ(line.substr(start, end - start), c.cell);
    EXPECT_EQ(table->fieldByName(c.column).asString(), c.readBack);

    // The same row survives a save and a load unchanged.
    table->close();
    table->open();
    EXPECT_EQ(table->fieldByName(c.column).asString(), c.readBack);
}

// BBN is 7 wide, so "ABCDEFGH" loses its last letter, and "abcdef,gh" is cut to "abcdef," before
// the comma forces quotes. Unquoted cells are trimmed when read, so blanks at either end survive
// only inside quotes.
INSTANTIATE_TEST_SUITE_P(
    QuotingAndSizes, StringValues,
    ::testing::Values(
        StringCase{"LongerThanColumnIsCut", "BBN", "ABCDEFGH", "ABCDEFG", "ABCDEFG"},
        StringCase{"OneLetterFitsInfo", "INFO", "X", "X", "X"},
        // Unquoted, the line would read back as a special line and vanish.
        StringCase{"SpecialMarkInFirstCellGetsABlank", "BBN", ">>x", " >>x", ">>x"},
        StringCase{"SpecialMarkInLaterCellIsPlain", "NUMMER", ">>x", ">>x", ">>x"},
        StringCase{"SeparatorIsQuoted", "BEZEICHNUNG", "a,b", "\"a,b\"", "a,b"},
        StringCase{"QuoteIsDoubled", "BEZEICHNUNG", "say \"hi\"", "\"say \"\"hi\"\"\"",
                   "say \"hi\""},
        StringCase{"BlanksAtEndsAreLostUnquoted", "BEZEICHNUNG", "  pad  ", "  pad  ", "pad"},
        StringCase{"BlanksKeptWhenQuoted", "BEZEICHNUNG", " a,b ", "\" a,b \"", " a,b "},
        StringCase{"CutBeforeQuoting", "BBN", "abcdef,gh", "\"abcdef,\"", "abcdef,"},
        StringCase{"BackslashIsPlainInNormalMode", "BEZEICHNUNG", "C:\\x", "C:\\x", "C:\\x"}),
    [](const auto& info) { return std::string(info.param.name); });

// A float to set, and the exact text expected in the UVP cell.
struct FloatCase {
    const char* name;
    double value;
    const char* cell;
};

class FloatTexts : public CsvValuesTest, public ::testing::WithParamInterface<FloatCase> {};

// Cell 10 is UVP, and reading it back must give the value that was set.
TEST_P(FloatTexts, WrittenInTheGeneralFormatWithAPoint) {
    const FloatCase& c = GetParam();
    auto table = makeProgramTable(m_file);
    table->open();
    table->append();
    table->fieldByName("UVP").setAsFloat(c.value);
    table->post();
    EXPECT_EQ(table->rowAt(0).getCell(10), c.cell);
    EXPECT_DOUBLE_EQ(table->fieldByName("UVP").asFloat(), c.value);
}

// 0.0001 stays in plain notation, while 0.00005 and 1e15 switch to an exponent written with "E"
// and no plus sign or leading zeros.
INSTANTIATE_TEST_SUITE_P(Floats, FloatTexts,
                         ::testing::Values(FloatCase{"TwelveAndAHalf", 12.5, "12.5"},
                                           FloatCase{"Cents", 19.99, "19.99"},
                                           FloatCase{"Hundred", 100, "100"},
                                           FloatCase{"Zero", 0, "0"},
                                           FloatCase{"MinusHalf", -0.5, "-0.5"},
                                           FloatCase{"TenThousandth", 0.0001, "0.0001"},
                                           FloatCase{"SmallIsScientific", 0.00005, "5E-5"},
                                           FloatCase{"HugeIsScientific", 1e15, "1E15"}),
                         [](const auto& info) { return std::string(info.param.name); });

using testsupport::DecimalSeparatorGuard;

// The field hook writes floats through a short road for common values; it
// must give exactly the general format's text for every value.
TEST_F(CsvValuesTest, FloatCellTextsEqualTheGeneralFormatForAnyValue) {
    // For every value, the text from cellTextFor must equal floatToCellText. The first list holds
    // values near the switch to exponent form, signed zero, infinity, NaN and the extremes.
    auto table = makeProgramTable(m_file);
    table->open();
    const TField& price = table->fieldByName("UVP");
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1e-4,
                                  9.9999999999e-5,
                                  1e15,
                                  -1e15,
                                  999999999999999.0,
                                  99999999999999.98,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  2.5e-7,
                                  123456789012345.6,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    // A fixed seed makes the 300000 extra values the same on each run. Each round adds a price
    // with two decimals up to 999999.99, an integer below 2^53 scaled by a power from 2^-60 to
    // 2^39, and a negative value with three decimals.
    std::mt19937_64 random(20240);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(static_cast<double>(random() % 100000000) / 100.0); // prices
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -60 + i % 100));
        values.push_back(-static_cast<double>(random() % 1000000) / 1000.0);
    }
    for (const double value : values) {
        const FieldValue native = value;
        // ASSERT stops at the first mismatch and prints the value that caused it.
        ASSERT_EQ(table->cellTextFor(price, &native), floatToCellText(value)) << value;
    }
}

TEST_F(CsvValuesTest, CommaLocaleStillStoresAPointAndReadsItBack) {
    // While the guard is alive, the decimal separator is ','.
    DecimalSeparatorGuard comma(',');
    auto table = makeProgramTable(m_file);
    table->open();
    table->append();
    table->fieldByName("GRUNDPREIS").setAsFloat(12.5);
    table->post();
    // The stored cell still uses '.', whatever the decimal separator is.
    EXPECT_EQ(table->rowAt(0).getCell(9), "12.5");
    EXPECT_DOUBLE_EQ(table->fieldByName("GRUNDPREIS").asFloat(), 12.5);
}

TEST_F(CsvValuesTest, CommaCellReadsBackInACommaLocale) {
    DecimalSeparatorGuard comma(',');
    // With ';' as the separator, "12,5" is a single cell, and it reads as 12.5 because the decimal
    // separator is ','.
    writeFile(m_file, "12,5;x\r\n");
    TCsvDataSet table;
    table.setSeparator(';');
    table.setCsvFieldDef("P:&;S");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    table.open();
    EXPECT_DOUBLE_EQ(table.fieldByName("P").asFloat(), 12.5);
}

// ---- Cell texts read ------------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* definition;
    const char* cell;
    // The typed value the cell must give, or nullopt when it must read as null.
    std::optional<FieldValue> expected;
};

class CellReads : public CsvValuesTest, public ::testing::WithParamInterface<ReadCase> {};

// Each cell is the second one of a line starting with "x". Field 1 is checked through the record
// and through fieldValueAt, which must agree.
TEST_P(CellReads, ConvertOrReadAsNull) {
    const ReadCase& c = GetParam();
    auto table = openOver(m_file, c.definition, std::string("x,") + c.cell + "\r\n");
    const TField& field = table->field(1);
    EXPECT_EQ(field.value(), c.expected);
    EXPECT_EQ(table->fieldValueAt(0, field), c.expected);
}

// Integers beyond 32 bits, words and empty cells read as null. Any nonzero number is a true
// boolean, and 0 or a word is false. Dates need a two-digit month and a real day. For "#",
// 00015180 is 86400 seconds, one day after the epoch, and all zeros gives date 0 rather than the
// epoch.
INSTANTIATE_TEST_SUITE_P(
    Conversions, CellReads,
    ::testing::Values(
        ReadCase{"IntegerText", "K,A:%", "-42", FieldValue(std::int32_t(-42))},
        ReadCase{"IntegerFromWordIsNull", "K,A:%", "abc", std::nullopt},
        ReadCase{"IntegerBeyond32BitsIsNull", "K,A:%", "4294967296", std::nullopt},
        ReadCase{"BooleanOne", "K,A:!", "1", FieldValue(true)},
        ReadCase{"BooleanMinusOne", "K,A:!", "-1", FieldValue(true)},
        ReadCase{"BooleanSeven", "K,A:!", "7", FieldValue(true)},
        ReadCase{"BooleanZero", "K,A:!", "0", FieldValue(false)},
        ReadCase{"BooleanWordIsFalse", "K,A:!", "yes", FieldValue(false)},
        ReadCase{"EmptyIsNull", "K,A:!", "", std::nullopt},
        ReadCase{"FebruaryThirtiethIsNull", "K,A:/", "2023-02-30", std::nullopt},
        ReadCase{"LeapDayReads", "K,A:/", "2024-02-29", FieldValue(*encodeDate(2024, 2, 29))},
        ReadCase{"OneDigitMonthIsNull", "K,A:/", "2023-2-01", std::nullopt},
        ReadCase{"DateTimeStoppingAfterDayIsMidnight", "K,A:@", "2023-05-06",
                 FieldValue(*encodeDate(2023, 5, 6))},
        ReadCase{"UnixTimeHex", "K,A:#", "00015180", FieldValue(kUnixEpoch + 1.0)},
        ReadCase{"UnixTimeZeroIsZeroDate", "K,A:#", "00000000", FieldValue(0.0)},
        ReadCase{"TimeText", "K,A:*", "12:30", FieldValue(*encodeTime(12, 30, 0))},
        ReadCase{"FloatWithBlanksAndExponent", "K,A:&", "1.5e2", FieldValue(150.0)},
        ReadCase{"FloatWordIsNull", "K,A:&", "n/a", std::nullopt},
        ReadCase{"QuotedStringUnquoted", "K,A", "\"b,c\"", FieldValue(std::string("b,c"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CsvValuesTest, ZonedUnixTimeAddsTheCorrectionWhenReadingAndSubtractsWhenWriting) {
    // The first open only writes the file. The correction is set while the table is closed and
    // takes effect at the next open.
    auto table = openOver(m_file, "A:-", "00000E10\r\n");
    table->close();
    table->setTimeZoneCorrection(3600);
    table->open();
    // 0xE10 = 3600 seconds, plus one hour of correction.
    EXPECT_DOUBLE_EQ(table->field(0).asFloat(), kUnixEpoch + 7200.0 / 86400.0);
    table->edit();
    // kUnixEpoch + 1.0 is 86400 seconds after the epoch. Subtracting the 3600 correction gives
    // 82800, stored as the eight hex digits 00014370.
    table->field(0).setAsDateTime(kUnixEpoch + 1.0);
    table->post();
    EXPECT_EQ(table->rowAt(0).getCell(0), "00014370"); // 86400 - 3600
}

// Clearing the fields writes an empty cell for every type, and each reads back as null, while
// asString of a null string is "".
TEST_F(CsvValuesTest, ClearedFieldIsAnEmptyCellAndNullForEveryType) {
    auto table = openOver(m_file, "S,I:%,F:&,B:!,D:/", "s,1,2.5,1,2020-01-01\r\n");
    table->edit();
    for (int k = 0; k < table->fieldCount(); ++k)
        table->field(k).clear();
    table->post();
    EXPECT_EQ(table->rowAt(0).lineText(), ",,,,");
    for (int k = 0; k < table->fieldCount(); ++k)
        EXPECT_TRUE(table->field(k).isNull()) << k;
    EXPECT_EQ(table->field(0).asString(), "");
}

// ---- Limits -------------------------------------------------------------------------

TEST_F(CsvValuesTest, EightyCellsLoadAndEightyOneDoNot) {
    // 79 commas make 80 cells, the last being "last", even though the definition names only two
    // columns.
    const std::string eighty = std::string(79, ',') + "last";
    auto table = openOver(m_file, "A,B", eighty + "\r\n");
    EXPECT_EQ(table->rowAt(0).cellCount(), 80);
    EXPECT_EQ(table->rowAt(0).getCell(79), "last");
    table->close();

    // 80 commas make 81 cells. The open throws ERangeError, leaves the table inactive and keeps no
    // rows.
    writeFile(m_file, std::string(80, ',') + "\r\n");
    EXPECT_THROW(table->open(), ERangeError);
    EXPECT_FALSE(table->active());
    EXPECT_EQ(table->rowCount(), 0);
}

TEST_F(CsvValuesTest, LineIsCutAt2048CharactersWhenACellGrows) {
    // Two 80-character string columns times many writes cannot pass 2048:
    // use a long first line from the file and grow its first cell.
    const std::string tail(2000, 'x');
    // The line is "a," plus 2000 x's, 2002 characters. Replacing "a" with 80 y's makes 2081, which
    // is cut to 2048 from the end, so cell A keeps all of its y's.
    auto table = openOver(m_file, "A,B", "a," + tail + "\r\n");
    table->edit();
    table->fieldByName("A").setAsString(std::string(80, 'y'));
    table->post();
    EXPECT_EQ(table->rowAt(0).lineText().size(), 2048u);
    EXPECT_EQ(table->fieldByName("A").asString(), std::string(80, 'y'));
}

TEST_F(CsvValuesTest, WritingACellBeyondAShortLineKeepsTheValue) {
    // The line has only two cells, so writing D pads an empty cell for C and puts D at position 3.
    auto table = openOver(m_file, "A,B,C,D", "a,b\r\n");
    EXPECT_TRUE(table->fieldByName("D").isNull());
    table->edit();
    table->fieldByName("D").setAsString("d");
    table->post();
    EXPECT_EQ(table->rowAt(0).lineText(), "a,b,,d");
    EXPECT_EQ(table->fieldByName("D").asString(), "d");
    EXPECT_TRUE(table->fieldByName("C").isNull());
}

TEST_F(CsvValuesTest, LineWithMoreCellsThanColumnsKeepsTheExtraCells) {
    // Cells beyond the two defined columns survive the edit, the post and the save that close
    // performs.
    auto table = openOver(m_file, "A,B", "a,b,extra,more\r\n");
    table->edit();
    table->fieldByName("A").setAsString("z");
    table->post();
    table->close();
    // The saved line ends with CR LF, as in the file that was loaded.
    EXPECT_EQ(readFile(m_file), "z,b,extra,more\r\n");
}

} // namespace
