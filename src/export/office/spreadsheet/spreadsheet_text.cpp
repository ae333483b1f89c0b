/*
 * Formats doubles the way the sheet's number format shows them, and measures texts in widths of
 * the digit zero using per-byte glyph tables. spreadsheetNumberText rounds to six decimals, trims
 * trailing zeros down to two, groups the whole part by thousands and drops the sign of a value
 * that rounds to zero.
 */
#include "export/office/spreadsheet/spreadsheet_text.h"

#include "export/office/word_processing/word_glyph_widths.h"

#include <charconv>
#include <cmath>

namespace {

// Zero counts as one digit.
int decimalDigits(std::uint64_t value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Decimals the format shows at least and at most.
constexpr int kMinDecimals = 2;
constexpr int kMaxDecimals = 6;

} // namespace

std::string spreadsheetNumberText(double value) {
    if (!std::isfinite(value))
        return {};
    // Rounded to the format's last decimal, as the reader rounds it; the
    // largest double has 309 digits before the point.
    char buffer[400];
    // Example: 7302.5 gives "7302.500000"; trimming leaves "50", grouping gives "7302" → "7,302",
    // and the result is "7,302.50".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, kMaxDecimals);
    std::string_view fixed(buffer, std::size_t(result.ptr - buffer));
    const bool negative = fixed.front() == '-';
    if (negative)
        fixed.remove_prefix(1);
    const std::size_t point = fixed.find('.');
    const std::string_view whole = fixed.substr(0, point);
    std::string_view decimals = fixed.substr(point + 1);
    while (decimals.size() > kMinDecimals && decimals.back() == '0')
        decimals.remove_suffix(1);
    // Example: -0.0000001 rounds to "-0.000000", so the sign is dropped and the result is "0.00".
    const bool zero = whole == "0" && decimals.find_first_not_of('0') == std::string_view::npos;
    std::string text = negative && !zero ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before every position that has a multiple of three digits left: with
        // "1234567", before '2' and before '5'.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += ',';
        text += whole[i];
    }
    text += '.';
    text += decimals;
    return text;
}

int generalNumberWidth(std::int32_t value) {
    // The value is widened before negation, so INT32_MIN gives a magnitude of 2147483648, which is
    // one minus sign plus ten digits, eleven in all.
    auto magnitude =
        static_cast<std::uint64_t>(value < 0 ? -static_cast<std::int64_t>(value) : value);
    return (value < 0 ? 1 : 0) + decimalDigits(magnitude);
}

int spreadsheetTextDigits(std::string_view cp1252, bool bold) {
    const auto& glyphs = bold ? kWordGlyphWidthsBold : kWordGlyphWidthsRegular;
    const std::uint64_t digit = kWordGlyphWidthsRegular['0'];
    // Past this the column is at its widest in any format.
    constexpr std::uint64_t kEnough = 100000;
    std::uint64_t units = 0;
    for (const char ch : cp1252) {
        // Bytes with no glyph add their table width, which the header says is nothing for control
        // bytes.
        units += ch == '\t' ? glyphs[' '] : glyphs[static_cast<unsigned char>(ch)];
        if (units > kEnough * digit)
            break;
    }
    // Rounds up, so any partial digit width takes a whole one.
    return static_cast<int>((units + digit - 1) / digit);
}
