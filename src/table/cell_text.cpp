#include "table/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kSecondsPerDay = 86'400.0;

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

bool equalsIgnoreCase(std::string_view a, std::string_view upper) {
    if (a.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char ch = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (ch != upper[i])
            return false;
    }
    return true;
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

std::string floatToCellText(double value) {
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
