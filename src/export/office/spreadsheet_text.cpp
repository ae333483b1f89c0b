#include "spreadsheet_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Code points of the bytes 0x80-0x9F; the undefined bytes keep their value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char32_t cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

bool cp1252IsLatin1(std::string_view text) {
    for (unsigned char c : text)
        if (cp1252ToCodePoint(c) > 0xFF)
            return false;
    return true;
}

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    cp1252ToUtf8(text, out);
    return out;
}

void cp1252ToUtf8(std::string_view text, std::string& out) {
    out.clear();
    for (unsigned char c : text) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            appendUtf8(out, cp1252ToCodePoint(c));
    }
}

std::u16string cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(static_cast<char16_t>(cp1252ToCodePoint(c)));
    return out;
}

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
