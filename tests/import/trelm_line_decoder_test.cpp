/*
 * Tests for the fixed-width 128-character line decoder: where the columns start, how text fields
 * are trimmed, how price fields turn into values, and what short, overlong, empty and broken lines
 * give. Fields builds a known full line from one literal per column. Most tests change one literal
 * and check decodeLine's text or price for that column and its neighbours. Table-driven suites
 * pass their cases through gtest parameters, and each case type has a PrintTo and a name lambda so
 * a failure shows the case name. Randomized tests compare decodeLine with trimText and decodePrice
 * with a long double quotient, and generated lines must decode to the generator's own values.
 */
#include "import/trelm_line_decoder.h"
#include "price_list_generator.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Indexes into DecodedLine::fields in layout order, one for each of the 13 columns; they line up
// with the starts listed in the layout test.
constexpr std::size_t kBbn = 0, kNummer = 1, kBezeichnung = 2, kEan = 3, kInfo = 4,
                      kWarengruppe = 5, kVerpackung = 6, kRabatt = 7, kMwst = 8, kGrundpreis = 9,
                      kUvp = 10, kLeer = 11, kZusatz = 12;

// A complete 128-character line, one literal a field.
struct Fields {
    // The widths are 7, 11, 29, 13, 1, 2, 4, 1, 1, 7, 7, 33 and 12, which add up to 128; any
    // literal changed in a test must keep its width or every later column shifts.
    std::string bbn = "1234567";
    std::string nummer = "AB-4711    ";
    std::string bezeichnung = "Schraube M6x40 verzinkt      ";
    std::string ean = "4012345678901";
    std::string info = "A";
    std::string warengruppe = " 7";
    std::string verpackung = "0010";
    std::string rabatt = "3";
    std::string mwst = "1";
    // Prices count hundredths, so "0001999" decodes to 19.99 and the uvp "0002999" to 29.99.
    std::string grundpreis = "0001999";
    std::string uvp = "0002999";
    std::string leer = std::string(33, ' ');
    std::string zusatz = "Stk         ";

    std::string line() const {
        return bbn + nummer + bezeichnung + ean + info + warengruppe + verpackung + rabatt + mwst +
               grundpreis + uvp + leer + zusatz;
    }
};

TEST(TrelmLayout, ColumnsStartWhereTheFormatPutsThem) {
    // These are 1-based starting columns, each the previous start plus that field's width, e.g. 8
    // = 1 + 7 and 19 = 8 + 11.
    const std::vector<std::size_t> starts = {1, 8, 19, 48, 61, 62, 64, 68, 69, 70, 77, 84, 117};
    std::size_t column = 1;
    // fieldWidth turns each FieldWidths entry into a character count, and the running column must
    // reach every listed start in turn.
    for (std::size_t i = 0; i < FieldWidths.size(); ++i) {
        EXPECT_EQ(column, starts[i]) << kTrelmColumns[i].name;
        column += fieldWidth(FieldWidths[i]);
    }
    // Starting at 1 and adding all 128 characters ends one past the last column.
    EXPECT_EQ(column, 129u);
    EXPECT_EQ(Fields().line().size(), kTrelmLineWidth);
}

TEST(DecodeLine, FullLineFillsEveryColumn) {
    const std::string line = Fields().line();
    // The second argument is the decimal separator that price fields accept, as the PriceField
    // cases show.
    const DecodedLine decoded = decodeLine(line, '.');
    const auto& f = decoded.fields;
    EXPECT_EQ(f[kBbn].text, "1234567");
    // Trailing blanks are trimmed; the inner hyphen stays.
    EXPECT_EQ(f[kNummer].text, "AB-4711");
    EXPECT_EQ(f[kBezeichnung].text, "Schraube M6x40 verzinkt");
    EXPECT_EQ(f[kEan].text, "4012345678901");
    EXPECT_EQ(f[kInfo].text, "A");
    // The leading blank of " 7" is trimmed as well.
    EXPECT_EQ(f[kWarengruppe].text, "7");
    // This column stays text, so its leading zeros are kept.
    EXPECT_EQ(f[kVerpackung].text, "0010");
    EXPECT_EQ(f[kRabatt].text, "3");
    EXPECT_EQ(f[kMwst].text, "1");
    EXPECT_EQ(f[kGrundpreis].price, 19.99);
    EXPECT_EQ(f[kUvp].price, 29.99);
    // The 33 blanks of the leer column trim down to nothing.
    EXPECT_EQ(f[kLeer].text, "");
    EXPECT_EQ(f[kZusatz].text, "Stk");
}

TEST(DecodeLine, CharactersBehindColumn128AreIgnored) {
    Fields fields;
    fields.zusatz = "Karton 12345";
    // The standard line is followed by more text, a newline and digits; only the first 128
    // characters are decoded, so none of this reaches zusatz, which fills columns 117 to 128
    // exactly.
    const std::string line = fields.line() + "EXTRA\n0009999";
    const DecodedLine decoded = decodeLine(line, '.');
    EXPECT_EQ(decoded.fields[kZusatz].text, "Karton 12345");
}

TEST(DecodeLine, EmptyLineLeavesEveryColumnEmpty) {
    // An empty line gives empty text and no price in every column.
    const DecodedLine decoded = decodeLine("", '.');
    for (std::size_t i = 0; i < decoded.fields.size(); ++i) {
        EXPECT_EQ(decoded.fields[i].text, "") << kTrelmColumns[i].name;
        EXPECT_FALSE(decoded.fields[i].price.has_value()) << kTrelmColumns[i].name;
    }
}

// A case cuts the standard line after `length` characters and says what the cut-off columns should
// decode to.
struct ShortLineCase {
    const char* name;
    std::size_t length;
    std::string ean;                  // what the EAN position gets
    std::optional<double> grundpreis; // what the price positions get
    std::optional<double> uvp;
    std::size_t lastTextPosition; // the last text position the line reaches
    std::string lastText;         // and what it gets
};

void PrintTo(const ShortLineCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortLine : public ::testing::TestWithParam<ShortLineCase> {};

TEST_P(ShortLine, DecodesWhatIsThereAndLeavesTheRestEmpty) {
    const ShortLineCase& c = GetParam();
    // The prefix keeps the standard column positions, so each field only loses its tail.
    const std::string line = Fields().line().substr(0, c.length);
    const DecodedLine decoded = decodeLine(line, '.');
    EXPECT_EQ(decoded.fields[kEan].text, c.ean);
    EXPECT_EQ(decoded.fields[kGrundpreis].price, c.grundpreis);
    EXPECT_EQ(decoded.fields[kUvp].price, c.uvp);
    EXPECT_EQ(decoded.fields[c.lastTextPosition].text, c.lastText);
    // Text columns past the last one reached must come out empty; the width check limits this to
    // columns compared as text.
    for (std::size_t i = c.lastTextPosition + 1; i < decoded.fields.size(); ++i) {
        if (FieldWidths[i] > 0) {
            EXPECT_EQ(decoded.fields[i].text, "") << kTrelmColumns[i].name;
        }
    }
}

// Worked cuts: 30 characters end inside bezeichnung (columns 19 to 47) and leave 30 − 18 = 12
// characters, "Schraube M6x". 50 characters give the EAN its first three, "401". 75 characters
// leave grundpreis (columns 70 to 76) six characters, "000199", which count as 199 hundredths,
// 1.99. 83 ends exactly at the end of uvp. 120 leaves zusatz "Stk ", which trims to "Stk". Since
// the price columns are checked as values, the last text column for the middle cases is mwst.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortLine,
    ::testing::Values(
        ShortLineCase{"InsideBezeichnung", 30, "", std::nullopt, std::nullopt, kBezeichnung,
                      "Schraube M6x"},
        ShortLineCase{"InsideEan", 50, "401", std::nullopt, std::nullopt, kEan, "401"},
        ShortLineCase{"InsideGrundpreis", 75, "4012345678901", 1.99, std::nullopt, kMwst, "1"},
        ShortLineCase{"EndOfUvp", 83, "4012345678901", 19.99, 29.99, kMwst, "1"},
        ShortLineCase{"InsideZusatz", 120, "4012345678901", 19.99, 29.99, kZusatz, "Stk"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PriceCase {
    const char* name;
    const char* text;
    char separator;
    std::optional<double> value;
};

void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.name;
}

class PriceField : public ::testing::TestWithParam<PriceCase> {};

// The text counts hundredths: whatever value the text reads as is divided by 100.
TEST_P(PriceField, ConvertsHundredths) {
    const PriceCase& c = GetParam();
    EXPECT_EQ(decodePrice(c.text, c.separator), c.value) << '"' << c.text << '"';
}

// Blanks may stand before or after the number, but not inside it or as a tab. A single sign is
// allowed. Only the separator passed in counts as the decimal point. An exponent applies before
// the division by 100, so "1E2" is 100 hundredths, 1.0, and "25e-1" is 2.5 hundredths, 0.025. Text
// with no digits in the mantissa or the exponent, or a value beyond the double range, gives no
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, PriceField,
    ::testing::Values(
        PriceCase{"LeadingZeros", "0001999", '.', 19.99},
        PriceCase{"LeadingBlanks", "   1999", '.', 19.99},
        PriceCase{"MinusBehindBlanks", "  -0500", '.', -5.0},
        PriceCase{"Plus", "+000100", '.', 1.0}, PriceCase{"TrailingBlanks", "25     ", '.', 0.25},
        PriceCase{"Zeros", "0000000", '.', 0.0}, PriceCase{"MinusZeroIsZero", "-000000", '.', 0.0},
        PriceCase{"Blank", "       ", '.', std::nullopt}, PriceCase{"Empty", "", '.', std::nullopt},
        PriceCase{"SignOnly", "-      ", '.', std::nullopt},
        PriceCase{"Letters", "n.a.   ", '.', std::nullopt},
        PriceCase{"DigitLetterMix", "12O0   ", '.', std::nullopt},
        PriceCase{"BlankInside", " 12 34 ", '.', std::nullopt},
        PriceCase{"TwoSigns", "--12   ", '.', std::nullopt},
        PriceCase{"PointLocale", "12.5   ", '.', 0.125},
        PriceCase{"CommaLocale", "12,5   ", ',', 0.125},
        PriceCase{"CommaInPointLocale", "12,5   ", '.', std::nullopt},
        PriceCase{"PointInCommaLocale", "12.5   ", ',', std::nullopt},
        PriceCase{"FractionOnly", ".5", '.', 0.005}, PriceCase{"SeparatorLast", "5.", '.', 0.05},
        PriceCase{"SeparatorAlone", ".", '.', std::nullopt},
        PriceCase{"Exponent", "1E2    ", '.', 1.0}, PriceCase{"SmallExponent", "25e-1", '.', 0.025},
        PriceCase{"SignedExponent", "1e+3", '.', 10.0},
        PriceCase{"ExponentWithoutDigits", "1E     ", '.', std::nullopt},
        PriceCase{"ExponentOnly", "E5", '.', std::nullopt},
        PriceCase{"BeyondDouble", "1E99999", '.', std::nullopt},
        PriceCase{"TabIsNoBlank", "\t1999", '.', std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A full line is trimmed through a map of its kept characters; every text
// field must come out as trimming the field by itself gives, whatever the
// bytes (controls, blanks, bytes above 127) and wherever they sit.
TEST(DecodeLine, FullLineTrimsEveryFieldAsTrimTextDoes) {
    // The fixed seed replays the same 2000 random lines on every run.
    std::mt19937 random(128);
    // The blank appears three times so that runs of blanks, and fields made only of blanks, come
    // up often.
    const char pool[] = {' ', ' ', ' ',    '\t',   '\0',   '\x1f', '!',
                         'a', 'Z', '\x7f', '\x80', '\xe4', '\xff'};
    for (int round = 0; round < 2000; ++round) {
        // Lengths of 128, 129 and 130 also put bytes behind the last column.
        std::string line(128 + round % 3, ' ');
        for (char& c : line)
            c = pool[random() % sizeof pool];
        const DecodedLine decoded = decodeLine(line, '.');
        std::size_t position = 0;
        for (std::size_t i = 0; i < FieldWidths.size(); ++i) {
            const std::size_t width = fieldWidth(FieldWidths[i]);
            // Only positive entries are compared as text, but the position still moves past the
            // others so later fields stay aligned.
            if (FieldWidths[i] > 0) {
                ASSERT_EQ(decoded.fields[i].text,
                          trimText(std::string_view(line).substr(position, width)))
                    << kTrelmColumns[i].name << " in round " << round;
            }
            position += width;
        }
    }
}

// Whole hundredths take a shortcut through double division; it must give
// the double that the extended-precision quotient rounds to, for every
// mantissa a 7-character field holds and for long ones up to 2^53.
TEST(PriceField, WholeHundredthsRoundAsTheExtendedQuotient) {
    const auto reference = [](std::uint64_t mantissa) {
        // The reference divides in long double and then rounds to double; decodePrice must give
        // the same bits.
        return static_cast<double>(static_cast<long double>(mantissa) / 100.0L);
    };
    std::vector<std::uint64_t> mantissas;
    // Every 13th mantissa up to 9999999, the largest a 7-digit field holds.
    for (std::uint64_t m = 0; m <= 9999999; m += 13)
        mantissas.push_back(m);
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i)
        mantissas.push_back(random() >> (11 + i % 40));
    // 2^53 itself, 16 digits long, ends the range.
    mantissas.push_back(std::uint64_t{1} << 53);
    for (const std::uint64_t m : mantissas) {
        const std::string text = std::to_string(m);
        const std::optional<double> value = decodePrice(text, '.');
        ASSERT_TRUE(value.has_value()) << text;
        ASSERT_EQ(*value, reference(m)) << text;
        // With a leading minus the result must be the negated reference, and zero must stay 0.0.
        ASSERT_EQ(decodePrice("-" + text, '.'), m == 0 ? 0.0 : -reference(m)) << text;
        if (text.size() <= 7) {
            // Short mantissas are also tried zero-padded to the field width, as they appear in a
            // line, e.g. "0001999".
            const std::string padded = std::string(7 - text.size(), '0') + text;
            ASSERT_EQ(decodePrice(padded, '.'), reference(m)) << padded;
        }
    }
    // Seven characters with one that is no digit, next to the digits' codes
    // or beyond 127, at every place.
    for (std::size_t at = 0; at < 7; ++at) {
        // '/' and ':' are the codes just below '0' and just above '9'; the other three are bytes
        // above 127.
        for (const char bad : {'/', ':', '\xb0', '\xb9', '\xe0'}) {
            std::string text = "1234567";
            text[at] = bad;
            EXPECT_EQ(decodePrice(text, '.'), std::nullopt) << at << ' ' << int(bad);
        }
    }
}

// Each field is decoded by itself: a bad field leaves its column empty and
// the fields behind it are still read at their fixed columns.
TEST(DecodeLine, BadGrundpreisLeavesTheFollowingFieldsIntact) {
    Fields fields;
    // The 'x' makes the price unreadable while keeping the field 7 characters wide.
    fields.grundpreis = "12x4567";
    fields.leer = "filler text                      ";
    fields.zusatz = "     Rolle  ";
    const std::string line = fields.line();
    const DecodedLine decoded = decodeLine(line, '.');
    EXPECT_FALSE(decoded.fields[kGrundpreis].price.has_value());
    // The price is empty, but the trimmed text of the field is still returned.
    EXPECT_EQ(decoded.fields[kGrundpreis].text, "12x4567");
    EXPECT_EQ(decoded.fields[kUvp].price, 29.99);
    EXPECT_EQ(decoded.fields[kLeer].text, "filler text");
    // The leading blanks of zusatz are trimmed too.
    EXPECT_EQ(decoded.fields[kZusatz].text, "Rolle");
}

struct IntegerCase {
    const char* name;
    const char* warengruppe;
    const char* expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << c.name;
}

class IntegerField : public ::testing::TestWithParam<IntegerCase> {};

// The two-character warengruppe sits between info and verpackung, so changing it must leave both
// neighbours as they are.
TEST_P(IntegerField, PassesTrimmedTextAndKeepsItsNeighbours) {
    Fields fields;
    fields.warengruppe = GetParam().warengruppe;
    const std::string line = fields.line();
    const DecodedLine decoded = decodeLine(line, '.');
    EXPECT_EQ(decoded.fields[kWarengruppe].text, GetParam().expected);
    EXPECT_EQ(decoded.fields[kInfo].text, "A");
    EXPECT_EQ(decoded.fields[kVerpackung].text, "0010");
}

// A tab is trimmed like a blank, and a letter stays next to a digit.
INSTANTIATE_TEST_SUITE_P(Table, IntegerField,
                         ::testing::Values(IntegerCase{"BlankAndDigit", " 7", "7"},
                                           IntegerCase{"TwoBlanks", "  ", ""},
                                           IntegerCase{"LetterAndDigit", "A1", "A1"},
                                           IntegerCase{"TabAndDigit", "\t4", "4"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EanCase {
    const char* name;
    const char* field;
    const char* expected;
};

void PrintTo(const EanCase& c, std::ostream* os) {
    *os << c.name;
}

class EanField : public ::testing::TestWithParam<EanCase> {};

// Thirteen zeros give an empty EAN; anything else, blanks included, is returned as it stands
// without trimming.
TEST_P(EanField, ZerosMeanNoCodeAndNothingIsTrimmed) {
    Fields fields;
    fields.ean = GetParam().field;
    ASSERT_EQ(fields.ean.size(), 13u);
    const std::string line = fields.line();
    EXPECT_EQ(decodeLine(line, '.').fields[kEan].text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EanField,
    ::testing::Values(EanCase{"ThirteenZeros", "0000000000000", ""},
                      EanCase{"Blanks", "             ", "             "},
                      EanCase{"LeadingBlank", " 401234567890", " 401234567890"},
                      EanCase{"TwelveZerosAndBlank", "000000000000 ", "000000000000 "},
                      EanCase{"Code", "4006381333931", "4006381333931"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrimCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class TrimText : public ::testing::TestWithParam<TrimCase> {};

// Bytes with codes up to 32 are removed from both ends, NUL included; blanks inside stay, and so
// do 127 and bytes from 128 up.
TEST_P(TrimText, RemovesCodesUpTo32AtBothEnds) {
    EXPECT_EQ(trimText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrimText,
    ::testing::Values(TrimCase{"Blanks", "  a b  ", "a b"},
                      TrimCase{"ControlCharacters", "\t\x01 a\x1F\r", "a"},
                      TrimCase{"NulIsTrimmed", std::string("\0a\0", 3), "a"},
                      TrimCase{"OnlyControl", "\x02\x03 ", ""},
                      // Bytes from 128 up are letters of the code page, not blanks.
                      TrimCase{"HighBytesStay", "\xA0\xE4 \xDF", "\xA0\xE4 \xDF"},
                      TrimCase{"DeleteStays", "\x7F", "\x7F"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines made by the generator, traps included, decode to what it meant.
TEST(DecodeLine, GeneratedLinesRoundTrip) {
    PriceListGenerator generator(7, true);
    for (int n = 0; n < 20000; ++n) {
        const GeneratedArticle article = generator.next();
        const DecodedLine decoded = decodeLine(article.line, '.');
        for (std::size_t i = 0; i < decoded.fields.size(); ++i) {
            // The price columns are compared as values below rather than as text.
            if (i == kGrundpreis || i == kUvp)
                continue;
            ASSERT_EQ(decoded.fields[i].text, article.texts[i])
                << "line " << n << ", " << kTrelmColumns[i].name << ": " << article.line;
        }
        // The generator gives prices as whole hundredths; they are converted as the long double
        // reference does, and an absent price stays absent.
        const auto hundredths = [](std::optional<std::int64_t> value) -> std::optional<double> {
            if (!value)
                return std::nullopt;
            return static_cast<double>(static_cast<long double>(*value) / 100.0L);
        };
        ASSERT_EQ(decoded.fields[kGrundpreis].price, hundredths(article.basePrice))
            << "line " << n << ": " << article.line;
        ASSERT_EQ(decoded.fields[kUvp].price, hundredths(article.retailPrice))
            << "line " << n << ": " << article.line;
    }
}

} // namespace
