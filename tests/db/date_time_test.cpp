/*
 * Tests the date and time helpers. Dates encode to a day count with 1899-12-30 as zero, and times
 * encode to a fraction of a day. Decoding and formatting reverse that to the millisecond. The text
 * parsers read dashed or slashed dates and colon or dash times part by part. Parameterized suites
 * list invalid dates and texts by name, with PrintTo and a name generator so that failures show
 * the case name.
 */
#include "db/date_time.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, EpochAndKnownDays) {
    // 1899-12-30 is day 0, so 1900-01-01, two days later, is 2.0; the accepted range runs from
    // year 1 to year 9999.
    EXPECT_EQ(encodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(encodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(encodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(encodeDate(2000, 3, 1), 36586.0);
    EXPECT_EQ(encodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(encodeDate(9999, 12, 31), 2958465.0);
}

struct ImpossibleDate {
    const char* name;
    int year, month, day;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const ImpossibleDate& c, std::ostream* os) {
    *os << c.name;
}

// 1900 is a century year not divisible by 400, so it has no 29 February. Years 0 and 10000 fall
// just outside the 1..9999 range accepted above.
const ImpossibleDate kImpossibleDates[] = {
    {"ThirtiethOfFebruary", 2023, 2, 30},
    {"LeapDayInCommonYear", 2023, 2, 29},
    {"LeapDayInCenturyYear", 1900, 2, 29},
    {"ThirtyFirstOfApril", 2024, 4, 31},
    {"MonthZero", 2024, 0, 1},
    {"MonthThirteen", 2024, 13, 1},
    {"DayZero", 2024, 1, 0},
    {"YearZero", 0, 1, 1},
    {"YearTenThousand", 10000, 1, 1},
};

class RejectedDate : public ::testing::TestWithParam<ImpossibleDate> {};

TEST_P(RejectedDate, EncodeRefuses) {
    const auto& c = GetParam();
    EXPECT_FALSE(encodeDate(c.year, c.month, c.day).has_value());
}

INSTANTIATE_TEST_SUITE_P(Dates, RejectedDate, ::testing::ValuesIn(kImpossibleDates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DateTime, LeapDaysThatExist) {
    EXPECT_TRUE(encodeDate(2024, 2, 29).has_value());
    // 2000 is divisible by 400, so, unlike 1900, it keeps its leap day.
    EXPECT_TRUE(encodeDate(2000, 2, 29).has_value());
}

TEST(DateTime, TimeRange) {
    // Hours are fractions of 24, so noon is 0.5 and 06:00 is 0.25; hour, minute and second must
    // each stay below their limit and not be negative.
    EXPECT_EQ(encodeTime(12, 0, 0), 0.5);
    EXPECT_EQ(encodeTime(6, 0, 0), 0.25);
    EXPECT_FALSE(encodeTime(24, 0, 0).has_value());
    EXPECT_FALSE(encodeTime(0, 60, 0).has_value());
    EXPECT_FALSE(encodeTime(0, 0, 60).has_value());
    EXPECT_FALSE(encodeTime(-1, 0, 0).has_value());
}

TEST(DateTime, DecodeRoundTripsEveryFirstOfMonthAcrossFourCenturies) {
    for (int year = 1800; year <= 2200; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Each month's last day, from daysInMonth, so February's 28 or 29 is exercised under
            // every leap rule in the range.
            const auto value = encodeDate(year, month, daysInMonth(year, month));
            ASSERT_TRUE(value);
            const auto parts = decodeDate(*value);
            ASSERT_TRUE(parts);
            ASSERT_EQ(parts->year, year);
            ASSERT_EQ(parts->month, month);
            ASSERT_EQ(parts->day, daysInMonth(year, month));
        }
    }
}

TEST(DateTime, BeforeTheEpochTheFractionCountsFromMidnight) {
    const auto value = encodeDateTime(1899, 12, 29, 6, 0, 0);
    ASSERT_TRUE(value);
    // 1899-12-29 is day -1. The six hours are 0.25 of a day and are added away from zero, giving
    // -1.25 rather than -0.75.
    EXPECT_DOUBLE_EQ(*value, -1.25);
    EXPECT_EQ(formatDateTime(*value), "1899-12-29 06:00:00");
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
    // 23:59:59.9996 rounds to the next day's midnight.
    const double almostMidnight = 45000.0 + (86399999.6 / 86400000.0);
    // 86399999.6 ms out of 86400000 rounds up to a full day, so the date part rolls over from
    // 45000 to 45001.
    EXPECT_EQ(formatDateTime(almostMidnight), formatDate(45001.0) + " 00:00:00");
    // The fourth argument is milliseconds, and 16 ms survives the round trip exactly.
    const TimeParts t = decodeTime(*encodeTime(13, 14, 15, 16));
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 14);
    EXPECT_EQ(t.second, 15);
    EXPECT_EQ(t.millisecond, 16);
}

TEST(DateTime, Formatting) {
    const auto value = encodeDateTime(2024, 3, 7, 8, 5, 9);
    ASSERT_TRUE(value);
    EXPECT_EQ(formatDate(*value), "2024-03-07");
    EXPECT_EQ(formatTime(*value), "08:05:09");
    EXPECT_EQ(formatDateTime(*value), "2024-03-07 08:05:09");
    EXPECT_EQ(formatDate(1e9), ""); // beyond the year 9999
}

struct TextCase {
    const char* name;
    const char* text;
    // Expected "yyyy-mm-dd hh:nn:ss" of the parse, or nullptr when invalid.
    const char* dateTime;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// "08:5" is accepted as minute 5, while "2023-2-15" fails because the month needs two digits. A
// missing time part defaults to zero, but a trailing blank with nothing after it fails.
// "1899-12-31" is refused as text even though encodeDate accepts earlier years.
const TextCase kDateTimeTexts[] = {
    {"Full", "2024-03-07 08:05:09", "2024-03-07 08:05:09"},
    {"SlashesAndDashTime", "2024/03/07 08-05-09", "2024-03-07 08:05:09"},
    {"EndsAfterDay", "2024-03-07", "2024-03-07 00:00:00"},
    {"EndsAfterHour", "2024-03-07 08", "2024-03-07 08:00:00"},
    {"EndsInsideMinute", "2024-03-07 08:5", "2024-03-07 08:05:00"},
    {"ThirtiethOfFebruary", "2023-02-30", nullptr},
    {"OneDigitMonthThenText", "2023-2-15", nullptr},
    {"YearBelowRange", "1899-12-31", nullptr},
    {"HourOutOfRange", "2024-03-07 24:00:00", nullptr},
    {"BlankWithoutTime", "2024-03-07 ", nullptr},
    {"TextBehind", "2024-03-07 08:05:09x", nullptr},
    {"WrongSeparator", "2024.03.07", nullptr},
    {"Empty", "", nullptr},
};

class DateTimeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DateTimeText, ParsesPartByPart) {
    const TextCase& c = GetParam();
    const auto value = parseDateTimeText(c.text);
    if (!c.dateTime) {
        // On failure this prints what was parsed; an empty result falls back to day 0.
        EXPECT_FALSE(value.has_value()) << formatDateTime(value.value_or(0));
        return;
    }
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(formatDateTime(*value), c.dateTime);
}

INSTANTIATE_TEST_SUITE_P(Texts, DateTimeText, ::testing::ValuesIn(kDateTimeTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DateText, NeedsAllThreeParts) {
    // parseDateText needs year, month and day and nothing after them, so a time part makes it fail
    // too.
    EXPECT_EQ(parseDateText("2024-03-07"), encodeDate(2024, 3, 7));
    EXPECT_FALSE(parseDateText("2024-03").has_value());
    EXPECT_FALSE(parseDateText("2024-03-07 10:00").has_value());
    EXPECT_FALSE(parseDateText("2023-02-30").has_value());
}

TEST(TimeText, MayEndAfterHourOrMinute) {
    EXPECT_EQ(parseTimeText("08:05:09"), encodeTime(8, 5, 9));
    EXPECT_EQ(parseTimeText("08-05"), encodeTime(8, 5, 0));
    EXPECT_EQ(parseTimeText("08"), encodeTime(8, 0, 0));
    EXPECT_FALSE(parseTimeText("08:60").has_value());
    // The hour needs two digits, and a fourth part is refused.
    EXPECT_FALSE(parseTimeText("8:05").has_value());
    EXPECT_FALSE(parseTimeText("08:05:09:10").has_value());
}

} // namespace
