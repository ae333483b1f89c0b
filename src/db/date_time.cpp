/*
 * Converts between the TDateTime day-count value and calendar parts, and formats and parses the
 * fixed yyyy-mm-dd and hh:nn:ss texts. Dates go through a day count since 1970-01-01, shifted by
 * kEpochOffsetDays; times are milliseconds of the day divided by kMsPerDay. Every decoder first
 * calls splitValue, which rounds to the millisecond and rejects non-finite or far-out values, so
 * decoding and formatting share one range check. Parsers read digits with readParts against the
 * kParts table and hand the numbers to the encoders, which do the calendar checks.
 */
#include "db/date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 1970-01-01 back to 1899-12-30, the TDateTime epoch.
constexpr int64_t kEpochOffsetDays = 25569;
constexpr double kMaxDateTime = 2958466.0; // 10000-01-01
constexpr double kMinDateTime = -693594.0; // 0001-01-01

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March so that February, with its leap day, ends the year, then adds whole
    // 400-year eras of 146097 days and the day within the era; 719468 moves the origin to
    // 1970-01-01. For 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil on the same March-based year; m <= 2 moves January and February back
// into the following civil year.
DateParts civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Splits a value into whole days (toward zero) and milliseconds of the day,
// after rounding it to the nearest millisecond.
bool splitValue(TDateTime value, int64_t& days, int64_t& msOfDay) {
    // Values up to one day beyond either limit still pass; for those, the year check in decodeDate
    // decides.
    if (!std::isfinite(value) || value < kMinDateTime - 1 || value > kMaxDateTime + 1)
        return false;
    const int64_t ms = std::llround(value * static_cast<double>(kMsPerDay));
    // Division truncates toward zero and the remainder keeps the sign of ms. So -1.25 gives
    // ms=-108000000, days=-1 and msOfDay=-21600000, which becomes 21600000 (06:00) after the sign
    // flip.
    days = ms / kMsPerDay;
    msOfDay = ms % kMsPerDay;
    if (msOfDay < 0)
        msOfDay = -msOfDay;
    return true;
}

struct PartRule {
    int width;
    int low;
    int high;
};
// year, month, day, hour, minute, second
constexpr PartRule kParts[6] = {{4, 1900, 3999}, {2, 1, 12}, {2, 1, 31},
                                {2, 0, 23},      {2, 0, 59}, {2, 0, 59}};

bool isSeparatorBefore(int part, char c) {
    if (part == 1 || part == 2)
        return c == '-' || c == '/';
    if (part == 3)
        return c == ' ';
    return c == ':' || c == '-';
}

// Reads parts first..last of the grammar in the header; at least minParts of
// them must be present. Unread parts stay 0.
bool readParts(std::string_view text, int first, int last, int minParts, int (&values)[6]) {
    size_t pos = 0;
    int read = 0;
    for (int part = first; part <= last; ++part) {
        if (part != first) {
            // After the first part, the text may stop before any part; minParts then decides
            // whether enough were read.
            if (pos == text.size())
                break;
            if (!isSeparatorBefore(part, text[pos]))
                return false;
            ++pos;
        }
        int digits = 0;
        int value = 0;
        while (digits < kParts[part].width && pos < text.size() && text[pos] >= '0' &&
               text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        // A part shorter than its width is accepted only at the end of the text: "2023-1-05" fails
        // at the month, while "2023-01-5" reads day 5.
        if (digits == 0 || (digits < kParts[part].width && pos < text.size()))
            return false;
        if (value < kParts[part].low || value > kParts[part].high)
            return false;
        values[part] = value;
        ++read;
    }
    return pos == text.size() && read >= minParts;
}

std::string twoDigits(int v) {
    char buffer[4];
    // v % 100 keeps the text to two digits so it fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%02d", v % 100);
    return buffer;
}

} // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<TDateTime> encodeDate(int year, int month, int day) {
    // daysInMonth gives 0 for a month outside 1..12, so the day test also rejects such a month.
    if (year < 1 || year > 9999 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kEpochOffsetDays);
}

std::optional<TDateTime> encodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return std::nullopt;
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    // For example, 12:00:00 gives 43200000 / 86400000 = 0.5.
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

std::optional<TDateTime> encodeDateTime(int year, int month, int day, int hour, int minute,
                                        int second, int millisecond) {
    const auto date = encodeDate(year, month, day);
    const auto time = encodeTime(hour, minute, second, millisecond);
    if (!date || !time)
        return std::nullopt;
    // Before the epoch the fraction still counts forward from midnight.
    return *date < 0 ? *date - *time : *date + *time;
}

std::optional<DateParts> decodeDate(TDateTime value) {
    int64_t days = 0, msOfDay = 0;
    if (!splitValue(value, days, msOfDay))
        return std::nullopt;
    const DateParts parts = civilFromDays(days - kEpochOffsetDays);
    // civilFromDays has no range of its own, so the year limits are enforced here.
    if (parts.year < 1 || parts.year > 9999)
        return std::nullopt;
    return parts;
}

TimeParts decodeTime(TDateTime value) {
    int64_t days = 0, msOfDay = 0;
    if (!splitValue(value, days, msOfDay))
        return TimeParts{};
    TimeParts t;
    t.millisecond = static_cast<int>(msOfDay % 1000);
    const int64_t seconds = msOfDay / 1000;
    t.second = static_cast<int>(seconds % 60);
    t.minute = static_cast<int>(seconds / 60 % 60);
    // msOfDay stays below kMsPerDay, so hour is 0..23.
    t.hour = static_cast<int>(seconds / 3600);
    return t;
}

std::string formatDate(TDateTime value) {
    const auto d = decodeDate(value);
    if (!d)
        return std::string();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d->year, d->month, d->day);
    return buffer;
}

std::string formatTime(TDateTime value) {
    int64_t days = 0, msOfDay = 0;
    // Checked here because decodeTime answers zero parts rather than failure; without it, NaN
    // would format as 00:00:00.
    if (!splitValue(value, days, msOfDay))
        return std::string();
    const TimeParts t = decodeTime(value);
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string formatDateTime(TDateTime value) {
    const std::string date = formatDate(value);
    if (date.empty())
        return date;
    return date + " " + formatTime(value);
}

std::optional<TDateTime> parseDateText(std::string_view text) {
    int v[6] = {};
    if (!readParts(text, 0, 2, 3, v))
        return std::nullopt;
    return encodeDate(v[0], v[1], v[2]);
}

std::optional<TDateTime> parseTimeText(std::string_view text) {
    int v[6] = {};
    // Starts at the hour, with no separator before it. Minute and second stay 0 when the text ends
    // early, so "08" is 08:00:00.
    if (!readParts(text, 3, 5, 1, v))
        return std::nullopt;
    return encodeTime(v[3], v[4], v[5]);
}

std::optional<TDateTime> parseDateTimeText(std::string_view text) {
    int v[6] = {};
    // "2023-06-15 08:30" gives v = {2023, 6, 15, 8, 30, 0}: five parts read, at least three
    // required.
    if (!readParts(text, 0, 5, 3, v))
        return std::nullopt;
    return encodeDateTime(v[0], v[1], v[2], v[3], v[4], v[5]);
}
