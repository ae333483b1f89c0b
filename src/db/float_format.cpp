/*
 * Formats and reads the framework's number texts without the C locale. decimalDigits rounds a
 * value to significant digits using std::to_chars scientific output, then splits the text into a
 * digit string and an exponent. formatFloatGeneral lays these digits out in fixed or scientific
 * notation. formatCurrency uses them to pre-round the value, prints a fixed text, groups the
 * integer part and wraps the amount in the currency pattern. parseFloat rebuilds its input in the
 * '.'/'e' form that std::from_chars reads, and parseInteger accumulates digits in 64 bits to
 * detect values out of range.
 */
#include "db/float_format.h"

#include "base/ascii_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Fifteen significant digits is the most that every decimal text keeps through a double, so shown
// values carry no binary noise.
constexpr int kGeneralPrecision = 15;

// The decimal digits of |value| rounded to `precision` significant digits,
// trailing zeros dropped, and the decimal exponent of the first digit
// (value = 0.d1d2d3... * 10^(exponent + 1)). value must be finite and non-zero.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits decimalDigits(double value, int precision) {
    // "d.ddddde[+-]x": scientific with precision-1 digits after the point.
    char buffer[64];
    // With precision 15, 1234.5 prints as "1.23450000000000e+03": the loop keeps
    // "123450000000000", the exponent reads 3, and trimming leaves "12345".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific, precision - 1);
    DecimalDigits result;
    const char* p = buffer;
    for (; p != end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            result.digits.push_back(*p);
    }
    if (p != end)
        ++p; // skip 'e'
    // std::from_chars for integers rejects a leading '+', so it is stepped over; a '-' stays and
    // is parsed with the digits.
    std::from_chars(*p == '+' ? p + 1 : p, end, result.exponent);
    // The size check keeps at least one digit in the string.
    while (result.digits.size() > 1 && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Inserts `separator` between groups of three digits of an integer text.
std::string groupThousands(const std::string& digits, char separator) {
    // A separator of '\0' means no grouping, and three digits or fewer need no separator.
    if (separator == '\0' || digits.size() <= 3)
        return digits;
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    // lead is the length of the short first group. For "1234567", lead is 1, so separators go
    // before indices 1 and 4, giving "1,234,567".
    const size_t lead = digits.size() % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        // i >= lead first: (i - lead) of unsigned values wraps below lead.
        if (i != 0 && i >= lead && (i - lead) % 3 == 0)
            out.push_back(separator);
        out.push_back(digits[i]);
    }
    return out;
}

// Places the currency string around the amount text by the framework's
// positive (0..3) and negative (0..15) patterns.
std::string placeCurrency(const std::string& amount, bool negative, const FormatSettings& s) {
    // Pattern numbers outside the listed cases fall to the default branches: currency first for
    // positive amounts, and negative pattern 1 ("-" then currency then amount).
    const std::string& c = s.currencyString;
    if (!negative) {
        switch (s.currencyFormat) {
        case 1:
            return amount + c;
        case 2:
            return c + " " + amount;
        case 3:
            return amount + " " + c;
        default:
            return c + amount;
        }
    }
    switch (s.negCurrFormat) {
    case 0:
        return "(" + c + amount + ")";
    case 2:
        return c + "-" + amount;
    case 3:
        return c + amount + "-";
    case 4:
        return "(" + amount + c + ")";
    case 5:
        return "-" + amount + c;
    case 6:
        return amount + "-" + c;
    case 7:
        return amount + c + "-";
    case 8:
        return "-" + amount + " " + c;
    case 9:
        return "-" + c + " " + amount;
    case 10:
        return amount + " " + c + "-";
    case 11:
        return c + " " + amount + "-";
    case 12:
        return c + " -" + amount;
    case 13:
        return amount + "- " + c;
    case 14:
        return "(" + c + " " + amount + ")";
    case 15:
        return "(" + amount + " " + c + ")";
    default:
        return "-" + c + amount; // 1
    }
}

} // namespace

std::string formatFloatGeneral(double value, char decimalSeparator) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // decimalDigits needs a non-zero value. -0.0 compares equal to 0.0 and also gives "0".
    if (value == 0.0)
        return "0";

    const DecimalDigits d = decimalDigits(value, kGeneralPrecision);
    std::string out;
    if (value < 0)
        out.push_back('-');

    // Fixed notation covers exponents -4 through 14. Digits "12345" with exponent 3 give intDigits
    // 4, so the result is "1234", the separator, then "5".
    if (d.exponent >= -4 && d.exponent < kGeneralPrecision) {
        if (d.exponent >= 0) {
            const size_t intDigits = static_cast<size_t>(d.exponent) + 1;
            // When every digit falls in the integer part, zeros pad it out: digits "1" with
            // exponent 2 give "100".
            if (d.digits.size() <= intDigits) {
                out += d.digits;
                out.append(intDigits - d.digits.size(), '0');
            } else {
                out.append(d.digits, 0, intDigits);
                out.push_back(decimalSeparator);
                out.append(d.digits, intDigits, std::string::npos);
            }
        } else {
            out.push_back('0');
            out.push_back(decimalSeparator);
            // Exponent -4 with digits "1" puts three zeros after "0.", giving "0.0001".
            out.append(static_cast<size_t>(-d.exponent - 1), '0');
            out += d.digits;
        }
        return out;
    }

    // Scientific notation: digits "125" with exponent -7 give "1.25E-7", and digits "1" with
    // exponent 15 give "1E15" with no '+'.
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back(decimalSeparator);
        out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('E');
    if (d.exponent < 0)
        out.push_back('-');
    out += std::to_string(std::abs(d.exponent));
    return out;
}

std::string formatCurrency(double value, const FormatSettings& settings) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    const int decimals = std::clamp(settings.currencyDecimals, 0, 18);

    // Round to 15 significant digits first, as the general format does, so
    // that 0.1 + 0.2 shows as 0.30 and not as a binary artefact.
    double rounded = value;
    if (value != 0.0) {
        const DecimalDigits d = decimalDigits(value, kGeneralPrecision);
        // Digits are rebuilt as "d.ddd" plus 'e' and the exponent, then read back. For example,
        // 0.30000000000000004 gives digits "3" and exponent -1, so the text is "3.e-1" and rounded
        // becomes 0.3. The sign is restored after, because decimalDigits works on the magnitude.
        std::string text =
            d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
        std::from_chars(text.data(), text.data() + text.size(), rounded);
        if (value < 0)
            rounded = -rounded;
    }

    // The buffer fits the longest fixed text of a double (309 integer digits) plus a sign, a point
    // and at most 18 decimals.
    char buffer[400];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    std::string_view fixed(buffer, static_cast<size_t>(end - buffer));
    bool negative = false;
    // The sign is removed so the amount is built from the magnitude, and the currency pattern
    // decides where the minus goes.
    if (!fixed.empty() && fixed.front() == '-') {
        negative = true;
        fixed.remove_prefix(1);
    }
    const size_t point = fixed.find('.');
    const std::string intPart(fixed.substr(0, point));
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : fixed.substr(point + 1);
    // For example, -0.001 with two decimals prints "-0.00"; this check clears the sign so the
    // amount shows as plain zero.
    if (negative && intPart.find_first_not_of('0') == std::string::npos &&
        fraction.find_first_not_of('0') == std::string_view::npos)
        negative = false; // rounds to zero: no sign

    // Only the integer part is grouped. With zero decimals, to_chars writes no point, so the
    // fraction is empty and no separator is appended.
    std::string amount = groupThousands(intPart, settings.thousandSeparator);
    if (!fraction.empty()) {
        amount.push_back(settings.decimalSeparator);
        amount += fraction;
    }
    return placeCurrency(amount, negative, settings);
}

std::optional<double> parseFloat(std::string_view text, char decimalSeparator) {
    text = trimBlanks(text);
    // Copy into a normalised form ("." as point, no "+") for from_chars.
    std::string normal;
    normal.reserve(text.size());
    size_t i = 0;
    // A lone sign leaves mantissaDigits at 0, and the text is rejected below.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits)
        normal.push_back(text[i]);
    // Only the given separator counts as the point. With ',' as the separator, "1.5" stops at '.'
    // and fails the end check.
    if (i < text.size() && text[i] == decimalSeparator) {
        normal.push_back('.');
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits)
            normal.push_back(text[i]);
    }
    // At least one digit is needed on either side of the separator: "." is rejected, while ".5"
    // and "5." are accepted.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        normal.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                normal.push_back('-');
            ++i;
        }
        int exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits)
            normal.push_back(text[i]);
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Leftover text such as "12abc" or "1.2.3" rejects the whole input.
    if (i != text.size())
        return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow to zero is a number; overflow is not.
        const size_t e = normal.find('e');
        // A '-' right after 'e' means the magnitude was too small. "1e-400" gives 0.0, "-1e-400"
        // gives -0.0, and "1e400" gives nullopt.
        if (e != std::string::npos && e + 1 < normal.size() && normal[e + 1] == '-')
            return normal.front() == '-' ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || end != normal.data() + normal.size())
        return std::nullopt;
    return value;
}

std::optional<int32_t> parseInteger(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The magnitude may reach 2147483648 so that "-2147483648" can be read. Checking after each
    // digit stops long texts before int64 could overflow.
    int64_t magnitude = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Only the positive side can exceed the range here: "2147483648" passes the loop but gives
    // nullopt.
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}
