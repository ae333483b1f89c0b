// Typed values and their cell texts: numbers, Booleans, dates, times and
// Unix times, with a point and a comma decimal separator.
#include "table/cell_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

// Pairs a double with the exact text floatToCellText must give for it. The loop below also prints
// that text as the failure message.
struct FloatTextCase {
    double value;
    const char* text;
};

TEST(FloatCellText, GeneralFormat) {
    // Values keep up to 15 significant digits, so 0.1 + 0.2 writes as 0.3 and 1/3 as fifteen
    // threes. Negative zero writes as 0. 0.0001 still writes in plain form, but 5e-5 switches to
    // the exponent form, which has a capital E and no plus sign or leading zeros. 999999999999999
    // prints in full while 1e15 becomes 1E15, and infinity writes as INF.
    const FloatTextCase cases[] = {
        {12.5, "12.5"},
        {19.99, "19.99"},
        {100, "100"},
        {0, "0"},
        {-0.0, "0"},
        {-0.5, "-0.5"},
        {0.0001, "0.0001"},
        {5e-5, "5E-5"},
        {1e15, "1E15"},
        {999999999999999, "999999999999999"},
        {-1.25e-7, "-1.25E-7"},
        {1.5e300, "1.5E300"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456.789, "123456.789"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const FloatTextCase& c : cases)
        EXPECT_EQ(floatToCellText(c.value), c.text) << c.text;
}

TEST(FloatCellText, EveryWrittenTextReadsBackAsTheSameNumber) {
    // Values such as 4711.0815, -123456789.125 and 2.5e-300 need every written digit to come back
    // as the identical double, not merely a close one.
    const double values[] = {12.5, 19.99, 1e15,      5e-5,           -0.5,    0.0001,
                             100,  0,     4711.0815, -123456789.125, 2.5e-300};
    for (const double value : values) {
        // Reading with ',' shows that a comma locale still accepts the point form these texts are
        // written in.
        const auto back = floatFromText(floatToCellText(value), ',');
        // ASSERT ends this iteration before an empty optional would be dereferenced.
        ASSERT_TRUE(back) << value;
        EXPECT_EQ(*back, value);
    }
}

// One reading case: the text, the locale's decimal separator, and the expected number, or nullopt
// when the text must be refused.
struct FloatReadCase {
    const char* text;
    char decimalSeparator;
    std::optional<double> value;
};

TEST(FloatFromText, PointFormThenLocaleForm) {
    // Blanks around the number, a sign, and a missing digit on either side of the point are
    // accepted. A thousands separator, letters, a bare exponent or sign, a second point and an
    // exponent beyond double range are refused. The text -inf reads as negative infinity.
    const FloatReadCase cases[] = {
        {"12.5", '.', 12.5},
        {" -12.5 ", '.', -12.5},
        {"+3", '.', 3.0},
        {"1E15", '.', 1e15},
        {"5e-5", '.', 5e-5},
        {".5", '.', 0.5},
        {"5.", '.', 5.0},
        {"12.5", ',', 12.5}, // a comma locale still reads the point form
        {"12,5", ',', 12.5}, // and its own form
        {"12,5", '.', std::nullopt},
        {"1,234.5", ',', std::nullopt},
        {"abc", '.', std::nullopt},
        {"", '.', std::nullopt},
        {"1e", '.', std::nullopt},
        {"-", '.', std::nullopt},
        {"1.2.3", '.', std::nullopt},
        {"1e999", '.', std::nullopt},
        {"-inf", '.', -std::numeric_limits<double>::infinity()},
    };
    // The separator goes into the message so a failure shows which locale read the text.
    for (const FloatReadCase& c : cases)
        EXPECT_EQ(floatFromText(c.text, c.decimalSeparator), c.value)
            << "'" << c.text << "' with " << c.decimalSeparator;
    // The texts written for the values that are no numbers read back.
    EXPECT_TRUE(std::isnan(*floatFromText(floatToCellText(std::nan("")), '.')));
    // The sign of an infinity survives writing and reading back, here through a comma locale.
    EXPECT_EQ(floatFromText(floatToCellText(-std::numeric_limits<double>::infinity()), ','),
              -std::numeric_limits<double>::infinity());
}

// Integers are 32-bit signed: the minimum reads back, while one past the maximum is refused.
TEST(IntegerCellText, ThirtyTwoBitSigned) {
    EXPECT_EQ(integerToCellText(-42), "-42");
    // Leading zeros are allowed and drop out of the value.
    EXPECT_EQ(integerFromText("0100"), 100);
    EXPECT_EQ(integerFromText("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(integerFromText("+7"), 7);
    // A blank, a point, a doubled sign or trailing letters make the whole text unreadable; no
    // prefix is taken.
    for (const char* bad : {"2147483648", "12a", "", "-", "1.0", " 1", "abc", "+-1"})
        EXPECT_EQ(integerFromText(bad), std::nullopt) << bad;
}

// The shortcut gives what the round trip through the value gives, and
// declines every text it cannot vouch for.
TEST(IntegerCellText, PlainDigitsGiveTheRoundTripText) {
    // One to nine digits, zeros included, cannot leave the 32-bit range. The shortcut must equal
    // write(read(text)), so for "0036" it must match integerToCellText(36).
    for (const char* digits : {"0", "000", "7", "0036", "100", "000000001", "999999999"}) {
        ASSERT_TRUE(plainIntegerCellText(digits).has_value()) << digits;
        EXPECT_EQ(*plainIntegerCellText(digits), integerToCellText(*integerFromText(digits)))
            << digits;
    }
    // Ten digits are declined even when in range, as are signs, blanks and the empty text, so the
    // full parse handles them.
    for (const char* other : {"", "1234567890", "-5", "+5", " 5", "5 ", "1a", "\n"})
        EXPECT_EQ(plainIntegerCellText(other), std::nullopt) << other;
}

TEST(BooleanCellText, NonZeroIntegerIsTrue) {
    EXPECT_EQ(booleanToCellText(true), "1");
    EXPECT_EQ(booleanToCellText(false), "0");
    // Any integer text other than zero counts as true, negative ones included.
    for (const char* yes : {"1", "-1", "7"})
        EXPECT_TRUE(booleanFromText(yes)) << yes;
    // The empty text, words and a decimal give false instead of failing.
    for (const char* no : {"0", "", "true", "x", "1.5"})
        EXPECT_FALSE(booleanFromText(no)) << no;
}

TEST(DateTimeCellText, FormatAndParseRoundTrip) {
    // A date-time is the sum of a date part and a time-of-day part, so each formatter below shows
    // only its own part.
    const TDateTime value = *encodeDate(2023, 7, 4) + *encodeTime(9, 5, 3);
    EXPECT_EQ(formatDateTimeText(value), "2023-07-04 09:05:03");
    EXPECT_EQ(formatDateText(value), "2023-07-04");
    EXPECT_EQ(formatTimeText(value), "09:05:03");
    EXPECT_EQ(parseDateTimeText(formatDateTimeText(value)), value);
    EXPECT_EQ(parseDateText(formatDateText(value)), *encodeDate(2023, 7, 4));
    EXPECT_EQ(parseTimeText(formatTimeText(value)), *encodeTime(9, 5, 3));
}

// The name is only the failure message; nullopt means the text must be refused.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<TDateTime> value;
};

TEST(DateTimeCellText, PartByPart) {
    const TDateTime d = *encodeDate(2023, 1, 5);
    // Dates take dashes or slashes, and times take colons or dashes. The text may end after the
    // day, hour or minute, and the missing parts count as zero. Only the last date part may have
    // one digit. Days that are not in the calendar, years 1899 and 4000, hour 24, trailing text, a
    // T separator and a blank with nothing after it are refused.
    const ParseCase dateTimes[] = {
        {"full", "2023-01-05 13:14:15", d + *encodeTime(13, 14, 15)},
        {"slashes and dash in time", "2023/01/05 13-14-15", d + *encodeTime(13, 14, 15)},
        {"ends after the day", "2023-01-05", d},
        {"ends after the hour", "2023-01-05 13", d + *encodeTime(13, 0, 0)},
        {"ends after the minute", "2023-01-05 13:14", d + *encodeTime(13, 14, 0)},
        {"ends inside the day", "2023-01-5", *encodeDate(2023, 1, 5)},
        {"February 30th", "2023-02-30 00:00:00", std::nullopt},
        {"February 29th of a common year", "2023-02-29", std::nullopt},
        {"one-digit month then more", "2023-1-05", std::nullopt},
        {"year out of range", "1899-12-31", std::nullopt},
        {"year 4000", "4000-01-01", std::nullopt},
        {"hour 24", "2023-01-05 24:00:00", std::nullopt},
        {"text after the seconds", "2023-01-05 13:14:15x", std::nullopt},
        {"T between date and time", "2023-01-05T13:14:15", std::nullopt},
        {"blank and nothing", "2023-01-05 ", std::nullopt},
        {"month 13", "2023-13-01", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const ParseCase& c : dateTimes)
        EXPECT_EQ(parseDateTimeText(c.text), c.value) << c.name;

    // A date alone needs all three parts and no time, and leap days are checked.
    const ParseCase dates[] = {
        {"date", "2024-02-29", *encodeDate(2024, 2, 29)},
        {"needs all three parts", "2024-02", std::nullopt},
        {"no time allowed", "2024-02-29 10:00", std::nullopt},
        {"thirtieth of February", "2024-02-30", std::nullopt},
    };
    for (const ParseCase& c : dates)
        EXPECT_EQ(parseDateText(c.text), c.value) << c.name;

    // A time may stop after the hour or minute, but minute 60 and date text are refused.
    const ParseCase times[] = {
        {"time", "23:59:59", *encodeTime(23, 59, 59)},
        {"hour only", "07", *encodeTime(7, 0, 0)},
        {"hour and minute", "07:30", *encodeTime(7, 30, 0)},
        {"minute 60", "07:60", std::nullopt},
        {"date is no time", "2023-01-05", std::nullopt},
    };
    for (const ParseCase& c : times)
        EXPECT_EQ(parseTimeText(c.text), c.value) << c.name;
}

TEST(UnixTimeText, HexSecondsBothWays) {
    const TDateTime moment = *encodeDate(2023, 11, 14) + *encodeTime(22, 13, 20);
    // The count is written as eight upper-case hex digits.
    EXPECT_EQ(unixTimeToCellText(moment, 0), "6553F100"); // 1700000000
    EXPECT_EQ(unixTimeFromCellText("6553F100", 0), moment);
    // Lower-case hex digits read as well.
    EXPECT_EQ(unixTimeFromCellText("6553f100", 0), moment);

    // TimeZoneCorrection is subtracted when writing and added when reading.
    EXPECT_EQ(unixTimeToCellText(moment, 3600), "6553E2F0");
    EXPECT_EQ(unixTimeFromCellText("6553E2F0", 3600), moment);

    // Small counts are padded with zeros to eight digits.
    EXPECT_EQ(unixTimeToCellText(kUnixEpoch + 1.0 / 86400, 0), "00000001");
    // The fraction of a second is cut off.
    EXPECT_EQ(unixTimeToCellText(kUnixEpoch + 1.9 / 86400, 0), "00000001");
    // Before 1970: the two's complement of the negative count.
    EXPECT_EQ(unixTimeToCellText(kUnixEpoch - 1.0 / 86400, 0), "FFFFFFFF");
    // NaN and a value far outside the range give an empty text instead of digits.
    EXPECT_EQ(unixTimeToCellText(std::numeric_limits<double>::quiet_NaN(), 0), "");
    EXPECT_EQ(unixTimeToCellText(1e300, 0), "");

    // Zero, negative and unreadable counts give the zero date-time.
    for (const char* zero : {"00000000", "FFFFFFFF", "xyz", "123456789", ""})
        EXPECT_EQ(unixTimeFromCellText(zero, 0), 0.0) << zero;
    // A ten-digit text with leading zeros still reads, as one second after the epoch, although the
    // nine-digit 123456789 above gives zero.
    EXPECT_EQ(unixTimeFromCellText("0000000001", 0), kUnixEpoch + 1.0 / 86400);
}

} // namespace
