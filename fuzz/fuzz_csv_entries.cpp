// Fuzz entries of the table engine's texts: the CSV line syntax with
// quoting, and the typed cell texts (numbers, dates, times, unix times).

#include "db/date_time.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"
#include "table/csv_error.h"
#include "table/csv_line.h"
#include "table/csv_row.h"
#include "table/sort_order.h"
#include "table/working_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz;

namespace {

// The value quoting keeps: every character but the control characters other
// than tab, CR and LF.
std::string keptByQuoting(std::string_view value) {
    std::string kept;
    for (const char c : value)
        if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\r' || c == '\n')
            kept.push_back(c);
    return kept;
}

// Cell k of a split line, as it stands in the text.
std::string_view rawCell(std::string_view text, const CellStarts& starts, int count, int k) {
    const std::size_t begin = starts[static_cast<std::size_t>(k)];
    const std::size_t end =
        k + 1 < count ? starts[static_cast<std::size_t>(k) + 1] - 1u : text.size();
    return text.substr(begin, end - begin);
}
} // namespace

void fuzzCsvLine(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t options = input.takeByte();
    const std::uint8_t target = input.takeByte();
    const char separator = kSeparators[options & 7];
    const bool backslashMode = options & 8;
    const bool honourQuotes = !(options & 16);
    const std::string_view text = input.rest();

    // The split stays within its limits and covers the line exactly.
    CellStarts starts{};
    int count = 0;
    bool split = true;
    try {
        count = splitLine(text, separator, backslashMode, honourQuotes, starts);
    } catch (const ERangeError& error) {
        check(error.what() == maxColumnsErrorText(), "the range error has another text");
        split = false;
    }
    const auto separators =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), separator));
    const bool withinLimits = separators < kMaxColumns && text.size() < kMaxLineLength;
    if (!honourQuotes)
        check(split == withinLimits, message("split ", split, " of a line of ", text.size(),
                                             " characters and ", separators, " separators"));
    else if (withinLimits)
        check(split, "a line within the limits does not split");
    if (text.size() >= kMaxLineLength)
        check(!split, "a line of 2048 or more characters splits");
    if (split) {
        check(count >= 1 && count <= kMaxColumns, message(count, " cells"));
        check(!honourQuotes ? count == static_cast<int>(separators) + 1
                            : count <= static_cast<int>(separators) + 1,
              message(count, " cells for ", separators, " separators"));
        check(starts[0] == 0, "the first cell does not start the line");
        for (int k = 1; k < count; ++k) {
            const std::size_t start = starts[static_cast<std::size_t>(k)];
            check(start > starts[static_cast<std::size_t>(k) - 1] && start <= text.size() &&
                      text[start - 1] == separator,
                  message("cell ", k, " starts at ", start, ", not behind a separator"));
        }

        // The row keeps the line and reads each cell trimmed.
        CsvRow row = CsvRow::fromLine(text, separator, backslashMode, honourQuotes);
        check(row.lineText() == text && row.cellCount() == count, "the row is not the line");
        std::vector<std::string> cells;
        for (int k = 0; k < count; ++k) {
            const std::string_view expected = trimBlanksAndTabs(rawCell(text, starts, count, k));
            check(row.getCell(k) == expected, message("cell ", k, " reads '", shown(row.getCell(k)),
                                                      "', not '", shown(expected), "'"));
            cells.emplace_back(expected);
        }

        // Setting one cell changes that cell only; a cell beyond the 80th,
        // or behind the end of a line with no room left for the separators
        // that would open it, cannot be set and changes nothing.
        const int k = target % (count + 2);
        const std::string value = "v" + std::to_string(target);
        const std::string lineBefore(row.lineText());
        const std::size_t separatorsToAdd =
            k >= count ? static_cast<std::size_t>(k + 1 - count) : 0;
        row.setCell(k, value, separator);
        if (k >= kMaxColumns ||
            lineBefore.size() + separatorsToAdd > static_cast<std::size_t>(kMaxLineLength)) {
            check(row.lineText() == lineBefore && row.cellCount() == count,
                  message("setting cell ", k, " changed the row"));
        } else if (row.lineText().size() < kMaxLineLength) {
            check(row.getCell(k) == value, message("cell ", k, " does not read what was set"));
            check(row.cellCount() >= std::max(count, k + 1), "setting a cell lost cells");
            for (int j = 0; j < count; ++j)
                if (j != k)
                    check(row.getCell(j) == cells[static_cast<std::size_t>(j)],
                          message("setting cell ", k, " changed cell ", j));
        }
    }

    // Unquoting any text ends and never grows it.
    check(unquoteValue(text, backslashMode).size() <= text.size(), "unquoting grows a text");

    // A quoted value reads back as the value (less the dropped control
    // characters) and stays one cell.
    const QuotedValue quoted = quoteValue(text, backslashMode);
    const bool mode = backslashMode || quoted.setsBackslashMode;
    check(isQuotedCell(quoted.text), "a quoted value is not a quoted cell");
    const std::string back = unquoteValue(quoted.text, mode);
    check(back == keptByQuoting(text),
          message("'", shown(text), "' quotes as '", shown(quoted.text), "' and reads back as '",
                  shown(back), "'"));
    if (quoted.text.size() < kMaxLineLength) {
        CellStarts quotedStarts{};
        check(splitLine(quoted.text, separator, mode, true, quotedStarts) == 1,
              "a quoted value splits into several cells");
    }
}

void fuzzCellText(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Integers: an optional sign and decimal digits, within 32 bits.
    const std::optional<std::int32_t> integer = integerFromText(text);
    {
        std::string_view digits = text;
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        const bool allDigits =
            !digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::optional<std::int64_t> expected;
        std::uint64_t magnitude = 0;
        if (allDigits &&
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude).ec ==
                std::errc()) {
            const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
            if (magnitude <= static_cast<std::uint64_t>(limit))
                expected = negative ? -static_cast<std::int64_t>(magnitude)
                                    : static_cast<std::int64_t>(magnitude);
        }
        check(integer.has_value() == expected.has_value() && (!integer || *integer == *expected),
              message("'", shown(text), "' reads as integer ",
                      integer ? std::to_string(*integer) : "none"));
        if (integer)
            check(integerFromText(integerToCellText(*integer)) == integer,
                  "an integer does not read back");
        check(booleanFromText(text) == (integer && *integer != 0), "Boolean and integer disagree");
    }

    // Floats: what reads writes back as a text that reads to the same value,
    // to 15 significant digits.
    for (const char decimalSeparator : {'.', ','}) {
        const std::optional<double> number = floatFromText(text, decimalSeparator);
        if (!number)
            continue;
        const std::string written = floatToCellText(*number);
        const std::optional<double> again = floatFromText(written, '.');
        check(again.has_value(), "the float text '" + written + "' does not read");
        if (std::isnan(*number)) {
            check(std::isnan(*again), "NAN does not read back");
        } else if (std::isinf(*number)) {
            check(*again == *number, "an infinity does not read back");
        } else {
            check(std::fabs(*again - *number) <= std::fabs(*number) * 1e-14,
                  message("'", shown(text), "' -> ", written, " -> ", *again));
        }
    }
    (void)numberForCompare(text);

    // Dates and times: a text that reads writes back canonically and reads
    // to the same value; a date is also a date-time at midnight.
    const std::optional<TDateTime> date = parseDateText(text);
    if (date) {
        const std::string written = formatDateText(*date);
        check(written.size() == 10 && parseDateText(written) == date,
              message("date '", shown(text), "' writes as '", written, "'"));
        check(parseDateTimeText(text) == date, "a date text reads otherwise as a date-time");
    }
    const std::optional<TDateTime> time = parseTimeText(text);
    if (time) {
        const std::string written = formatTimeText(*time);
        check(written.size() == 8 && parseTimeText(written) == time,
              message("time '", shown(text), "' writes as '", written, "'"));
    }
    const std::optional<TDateTime> dateTime = parseDateTimeText(text);
    if (dateTime) {
        const std::string written = formatDateTimeText(*dateTime);
        check(written.size() == 19 && parseDateTimeText(written) == dateTime,
              message("date-time '", shown(text), "' writes as '", written, "'"));
    }

    // Unix times: a count that reads writes back as the same count.
    for (const std::int64_t correction :
         {std::int64_t{0}, std::int64_t{3600}, std::int64_t{-7200}}) {
        const TDateTime value = unixTimeFromCellText(text, correction);
        if (value == 0.0)
            continue;
        const std::string written = unixTimeToCellText(value, correction);
        check(unixTimeFromCellText(written, correction) == value,
              message("unix time '", shown(text), "' writes back as '", written, "'"));
    }
}
