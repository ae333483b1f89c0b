#include "table/cell_text.h"

#include "base/ascii_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr double kSecondsPerDay = 86'400.0;

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The texts floatToCellText writes for the values that are no numbers.
std::optional<double> readNonFinite(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (equalsIgnoreCase(text, "NAN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (equalsIgnoreCase(text, "INF"))
        return std::numeric_limits<double>::infinity();
    if (equalsIgnoreCase(text, "-INF"))
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

} // namespace

// ---- numbers ---------------------------------------------------------------

// The general format by a short road for the common case. When the shortest
// fixed-notation text that reads back as the value has at most 15 significant
// digits and the value lies in the fixed-notation
// range (0.0001 <= |x| < 1e15), that text IS the 15-digit general format with
// trailing zeros dropped: a double's spacing there is below 1/40 of the
// 15-digit step, so the nearest 15-digit decimal is that text itself. Any
// other value (zero, NaN, infinities, more digits) takes the general routine.
std::string floatToCellText(double value) {
    // Prices first: a value that is a whole number of hundredths below 1e13
    // is that decimal, written without trailing zeros (same reasoning: it
    // reads back as the value and has at most 15 digits).
    const double hundredths = value * 100.0;
    if (std::fabs(hundredths) >= 1.0 && std::fabs(hundredths) < 1e15) {
        const long long whole = std::llround(hundredths);
        if (static_cast<double>(whole) / 100.0 == value) {
            char buffer[32];
            char* end =
                std::to_chars(buffer, buffer + sizeof buffer, whole < 0 ? -whole : whole).ptr;
            // Digits d...dDD become d...d.DD; pad "5" to "005" first.
            while (end - buffer < 3) {
                std::memmove(buffer + 1, buffer, static_cast<std::size_t>(end - buffer));
                buffer[0] = '0';
                ++end;
            }
            std::string text;
            text.reserve(static_cast<std::size_t>(end - buffer) + 2);
            if (whole < 0)
                text.push_back('-');
            text.append(buffer, end - 2);
            if (end[-1] != '0') {
                text.push_back('.');
                text.append(end - 2, end);
            } else if (end[-2] != '0') {
                text.push_back('.');
                text.push_back(end[-2]);
            }
            return text;
        }
    }
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        char buffer[64];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (error == std::errc()) {
            int digits = 0;
            for (const char* p = buffer; p != end; ++p) {
                if ((*p >= '1' && *p <= '9') || (*p == '0' && digits > 0))
                    ++digits;
            }
            if (digits <= 15)
                return std::string(buffer, end);
        }
    }
    return formatFloatGeneral(value, '.');
}

std::optional<double> floatFromText(std::string_view text, char decimalSeparator) {
    if (auto value = parseFloat(text, '.'))
        return value;
    if (decimalSeparator != '.') {
        if (auto value = parseFloat(text, decimalSeparator))
            return value;
    }
    return readNonFinite(text);
}

std::string integerToCellText(std::int32_t value) {
    return std::to_string(value);
}

std::optional<std::string_view> plainIntegerCellText(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::size_t firstSignificant = text.size() - 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        if (text[i] != '0' && firstSignificant > i)
            firstSignificant = i;
    }
    return text.substr(firstSignificant);
}

std::optional<std::int32_t> integerFromText(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || !isDigit(text.front()))
            return std::nullopt;
    }
    if (text.empty() || !(isDigit(text.front()) || text.front() == '-'))
        return std::nullopt;
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string booleanToCellText(bool value) {
    return value ? "1" : "0";
}

bool booleanFromText(std::string_view text) {
    const auto value = integerFromText(text);
    return value && *value != 0;
}

// ---- dates and times -------------------------------------------------------

std::string formatDateTimeText(TDateTime value) {
    return formatDateTime(value);
}

std::string formatDateText(TDateTime value) {
    return formatDate(value);
}

std::string formatTimeText(TDateTime value) {
    return formatTime(value);
}

std::string unixTimeToCellText(TDateTime value, std::int64_t timeZoneCorrection) {
    // Milliseconds first, so that a value a hair below a whole second (the
    // usual result of adding a time to a date) counts that second.
    const double ms = (value - kUnixEpoch) * kSecondsPerDay * 1000.0;
    if (!std::isfinite(ms) || std::fabs(ms) >= 9.0e18)
        return {};
    const std::int64_t seconds = std::llround(ms) / 1000; // fraction cut off
    const auto count = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds) -
                                                  static_cast<std::uint64_t>(timeZoneCorrection));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(count));
    return buffer;
}

TDateTime unixTimeFromCellText(std::string_view text, std::int64_t timeZoneCorrection) {
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    std::uint32_t raw = 0;
    if (!text.empty() && text.size() <= 8) {
        const auto result = std::from_chars(text.data(), text.data() + text.size(), raw, 16);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            raw = 0;
    }
    const std::int64_t count = static_cast<std::int32_t>(raw) + timeZoneCorrection;
    if (count <= 0)
        return 0.0;
    return kUnixEpoch + static_cast<double>(count) / kSecondsPerDay;
}
