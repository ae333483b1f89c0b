#include "export/office/spreadsheet/spreadsheet_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int decimalDigits(std::uint64_t value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

int generalNumberWidth(double value) {
    if (!std::isfinite(value))
        return 7; // "#NUM!" and the like
    // Fast path for whole numbers and prices: a value that is exactly a whole
    // number of hundredths shows as its digits and up to two decimals.
    if (std::fabs(value) < 1e9) {
        double hundredths = std::nearbyint(value * 100.0);
        if (hundredths / 100.0 == value) {
            auto magnitude = static_cast<std::uint64_t>(std::fabs(hundredths));
            int decimals = magnitude % 100 == 0 ? 0 : (magnitude % 10 == 0 ? 2 : 3);
            return (value < 0 ? 1 : 0) + decimalDigits(magnitude / 100) + decimals;
        }
    }
    char buffer[32];
    if (value == std::trunc(value) && std::fabs(value) < 1e11)
        return std::snprintf(buffer, sizeof buffer, "%.0f", value);
    // The shortest of up to 10 significant digits that a default-width
    // column shows; the General format drops trailing zeros as %G does.
    for (int precision = 1; precision <= 10; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            return static_cast<int>(std::strlen(buffer));
    }
    std::snprintf(buffer, sizeof buffer, "%.10G", value);
    int width = static_cast<int>(std::strlen(buffer));
    return width > 11 ? 11 : width;
}

int generalNumberWidth(std::int32_t value) {
    auto magnitude =
        static_cast<std::uint64_t>(value < 0 ? -static_cast<std::int64_t>(value) : value);
    return (value < 0 ? 1 : 0) + decimalDigits(magnitude);
}
