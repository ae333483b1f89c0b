// The plain string value of cells: the short path for amounts must give the
// general format's text for every value, and the field classes' conversions.

#include "db/float_format.h"
#include "export/plain_text.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// The list mixes cent amounts, sums whose binary value lies just off the written decimal (0.1 +
// 0.2, 1.005, 2.675), magnitudes from the smallest subnormal to the largest double, both signed
// zeros, both infinities and NaN. Each value is checked with both the point and the comma as
// separator.
TEST(PlainFloatTextTest, NamedValuesMatchTheGeneralFormat) {
    const double values[] = {
        0.0,
        -0.0,
        12.5,
        19.99,
        100.0,
        -0.5,
        0.01,
        -0.01,
        0.1 + 0.2,
        1e-5,
        0.0001,
        0.00015,
        1.005,
        99999999999.99,
        123456789012.34,
        1e13,
        1e15,
        -1e16,
        1.0 / 3,
        2.675,
        1e300,
        -1e-300,
        4.35,
        0.07,
        1234567.891,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
    };
    for (double value : values)
        for (char separator : {'.', ','})
            EXPECT_EQ(plainFloatText(value, separator), formatFloatGeneral(value, separator))
                << value << " with '" << separator << "'";
}

// Amounts in hundredths over the whole range of the short path, and random
// doubles of every magnitude, give the general format's text.
TEST(PlainFloatTextTest, SweepMatchesTheGeneralFormat) {
    // The seed is fixed, so a failing value comes back on every run. ASSERT stops at the first
    // mismatch, so one bad path cannot flood the log with 200'000 failures.
    std::mt19937_64 random(20240601);
    // The bounds are ±9'999'999'999'999 hundredths, so amounts reach ±99'999'999'999.99.
    std::uniform_int_distribution<long long> cents(-9'999'999'999'999LL, 9'999'999'999'999LL);
    std::uniform_int_distribution<long long> smallCents(-100'000, 100'000);
    std::uniform_int_distribution<std::uint64_t> bits;
    // Each iteration checks three values. The first is an amount: odd i draws from the wide range,
    // even i from ±1000.00. The second is a random 64-bit pattern read as a double, which can be
    // any NaN, infinity, subnormal or magnitude. The third is a small integer divided by three,
    // which never has a short decimal form unless it is a whole number.
    for (int i = 0; i < 200'000; ++i) {
        const double amount =
            static_cast<double>(i % 2 ? cents(random) : smallCents(random)) / 100.0;
        ASSERT_EQ(plainFloatText(amount, ','), formatFloatGeneral(amount, ',')) << amount;
        double any;
        const std::uint64_t pattern = bits(random);
        // memcpy copies the bits into the double without breaking the aliasing rules.
        std::memcpy(&any, &pattern, sizeof any);
        ASSERT_EQ(plainFloatText(any, '.'), formatFloatGeneral(any, '.')) << any;
        const double thirds = static_cast<double>(smallCents(random)) / 3.0;
        ASSERT_EQ(plainFloatText(thirds, '.'), formatFloatGeneral(thirds, '.')) << thirds;
    }
}

TEST(PlainFieldTextTest, ConvertsAsTheFieldClassesDo) {
    TStringField text;
    TIntegerField integer;
    TFloatField number;
    number.setCurrency(true);
    // Each case refers to one of the three fields above rather than copying it, so the currency
    // flag set on number applies to every case that uses it.
    struct Case {
        const char* name;
        const TField& field;
        FieldValue value;
        const char* expected;
    };
    // Per these cases, the text of a float in an integer field is truncated (7.9 gives "7"), not
    // rounded. A boolean gives "True". The currency flag adds no symbol to the plain text.
    const Case cases[] = {
        {"string", text, std::string("M\xFCller, \"B\""), "M\xFCller, \"B\""},
        {"integer", integer, int32_t{-42}, "-42"},
        {"price", number, 1234.5, "1234,5"},
        {"price without currency text", number, 0.1, "0,1"},
        {"integer as float", number, int32_t{7}, "7"},
        {"float in an integer field", integer, 7.9, "7"},
        {"float in a string field", text, 2.5, "2,5"},
        {"integer in a string field", text, int32_t{12}, "12"},
        {"boolean in a string field", text, true, "True"},
    };
    for (const Case& c : cases) {
        // out starts as "old", so the check also shows that plainFieldText replaces the string
        // rather than appending to it.
        std::string out = "old";
        // A fresh FieldValue is built from the case's value, because the case itself is const.
        plainFieldText(c.field, FieldValue(c.value), ',', out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

} // namespace
