#include "import/trelm_line_decoder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// 10^k for k in 0..27, every one exact in the 64-bit mantissa of long double.
constexpr int kExactPowers = 28;
constexpr std::array<long double, kExactPowers> makePowersOfTen() {
    std::array<long double, kExactPowers> powers{};
    long double p = 1.0L;
    for (auto& entry : powers) {
        entry = p;
        p *= 10.0L;
    }
    return powers;
}
constexpr std::array<long double, kExactPowers> kPowersOfTen = makePowersOfTen();

long double powerOfTen(int exponent) {
    if (exponent >= 0 && exponent < kExactPowers)
        return kPowersOfTen[static_cast<std::size_t>(exponent)];
    return std::pow(10.0L, static_cast<long double>(exponent));
}

constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;

std::uint64_t loadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

const std::string_view kNoEan = "0000000000000";

// Every integer up to 2^53 is exact in double.
constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;

// Exponents beyond this already over- or underflow long double; capping keeps
// the accumulation from overflowing int.
constexpr int kExponentCap = 100000;

} // namespace

std::string_view trimText(std::string_view text) noexcept {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Padding comes in runs of blanks: skip them eight at a time first.
    while (end - begin >= 8 && loadWord(begin) == kEightBlanks)
        begin += 8;
    while (begin < end && static_cast<unsigned char>(*begin) <= 32)
        ++begin;
    while (end - begin >= 8 && loadWord(end - 8) == kEightBlanks)
        end -= 8;
    while (end > begin && static_cast<unsigned char>(end[-1]) <= 32)
        --end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::optional<double> decodePrice(std::string_view text, char decimalSeparator) noexcept {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    if (p == end)
        return std::nullopt;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }

    // The digits accumulate into an integer mantissa; `scale` is the power of
    // ten that the mantissa still has to be multiplied by.
    constexpr std::uint64_t kMantissaLimit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
    std::uint64_t mantissa = 0;
    int scale = 0;
    int digits = 0;
    for (; p < end && isDigit(*p); ++p, ++digits) {
        if (mantissa < kMantissaLimit)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        else
            ++scale; // a digit beyond the mantissa's precision still counts
    }
    if (p < end && *p == decimalSeparator) {
        for (++p; p < end && isDigit(*p); ++p, ++digits) {
            if (mantissa < kMantissaLimit) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                --scale;
            }
        }
    }
    if (digits == 0)
        return std::nullopt;

    if (p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        if (p == end || !isDigit(*p))
            return std::nullopt;
        int exponent = 0;
        for (; p < end && isDigit(*p); ++p) {
            if (exponent < kExponentCap)
                exponent = exponent * 10 + (*p - '0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (p != end)
        return std::nullopt;

    if (scale == 0 && mantissa <= kExactInDouble) {
        // A whole number of hundredths, as nearly every price is. The
        // mantissa is exact in double. m / 100 lies either on a point halfway
        // between two doubles or at least 1/200 ulp away from every such
        // point, and the extended quotient is within 1/4096 ulp of m / 100:
        // it rounds to the same double as the plain double quotient, which
        // costs a fraction of the extended division.
        const double value = static_cast<double>(mantissa) / 100.0;
        return negative && value != 0.0 ? -value : value;
    }
    long double number = static_cast<long double>(mantissa);
    if (mantissa != 0 && scale != 0)
        number = scale > 0 ? number * powerOfTen(scale) : number / powerOfTen(-scale);
    const double value = static_cast<double>(number / 100.0L);
    if (!std::isfinite(value))
        return std::nullopt;
    return negative && value != 0.0 ? -value : value; // "-0" is stored as 0, not -0
}

DecodedLine decodeLine(std::string_view line, char decimalSeparator) noexcept {
    DecodedLine decoded;
    std::size_t position = 0;
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        const int code = FieldWidths[static_cast<std::size_t>(i)];
        const std::size_t width = fieldWidth(code);
        const std::string_view raw =
            position < line.size() ? line.substr(position, width) : std::string_view();
        DecodedField& field = decoded.fields[static_cast<std::size_t>(i)];
        if (code > 0) {
            field.text = trimText(raw);
        } else if (code == kPriceField) {
            field.text = raw;
            field.price = decodePrice(raw, decimalSeparator);
        } else {
            field.text = raw == kNoEan ? std::string_view() : raw;
        }
        position += width;
    }
    return decoded;
}
