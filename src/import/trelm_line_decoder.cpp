#include "import/trelm_line_decoder.h"

#include "table/cell_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A whole number of hundredths, as nearly every price is, for a mantissa of
// at most 2^53 (exact in double): m / 100 lies either on a point halfway
// between two doubles or at least 1/200 ulp away from every such point, and
// the extended quotient is within 1/4096 ulp of m / 100. The plain double
// quotient therefore rounds to the same double as the extended one, at a
// fraction of its cost. "-0" is 0, not -0.
double wholeHundredths(std::uint64_t mantissa, bool negative) {
    const double value = static_cast<double>(mantissa) / 100.0;
    return negative && value != 0.0 ? -value : value;
}

// The value of a field of exactly seven decimal digits ("0001999"), the
// usual form of a price; nullopt for any other text. The digits are checked
// and combined eight bytes at a time.
std::optional<std::uint32_t> sevenDigits(std::string_view text) {
    if (std::endian::native != std::endian::little || text.size() != 7)
        return std::nullopt;
    std::uint64_t word = 0;
    std::memcpy(&word, text.data(), 7);
    // Little-endian: the first character is the lowest byte. A leading '0'
    // in front makes eight digits.
    word = (word << 8) | '0';
    // Every byte is a digit when none is below '0' and none is above '9'.
    const std::uint64_t belowZero = word - 0x3030303030303030ull;
    const std::uint64_t aboveNine = word + 0x4646464646464646ull;
    if (((belowZero | aboveNine) & 0x8080808080808080ull) != 0)
        return std::nullopt;
    // Pairs, then fours, then the eight digits.
    std::uint64_t digits = word - 0x3030303030303030ull;
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFull;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFull;
    digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFull;
    return static_cast<std::uint32_t>(digits);
}

// Which of the 128 characters of a full line trimming keeps (code above
// 32): bit i of the map is character i. Trimming a field is then finding
// the first and last kept character within its columns.
class KeptCharacters {
public:
    // No map: for lines shorter than 128 characters.
    KeptCharacters() = default;

    // REQUIRES: `line` holds at least 128 characters.
    explicit KeptCharacters(const char* line)
        : m_valid(true) {
#if defined(__SSE2__)
        // A byte is kept when max(byte, 33) == byte, unsigned.
        const __m128i lowestKept = _mm_set1_epi8(33);
        for (std::size_t block = 0; block < kTrelmLineWidth / 16; ++block) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * block));
            const __m128i keptBytes = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lowestKept), bytes);
            const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(keptBytes));
            m_bits[block / 4] |= std::uint64_t{bits} << (16 * (block % 4));
        }
#else
        for (std::size_t i = 0; i < kTrelmLineWidth; ++i) {
            if (static_cast<unsigned char>(line[i]) > 32)
                m_bits[i / 64] |= std::uint64_t{1} << (i % 64);
        }
#endif
    }

    bool valid() const noexcept {
        return m_valid;
    }

    // trimText(line.substr(position, width)) for a field within the first
    // 128 characters, width below 64.
    std::string_view trim(std::string_view line, std::size_t position,
                          std::size_t width) const noexcept {
        const std::uint64_t bits = fieldBits(position, width);
        if (bits == 0)
            return line.substr(position, 0);
        const auto first = static_cast<std::size_t>(std::countr_zero(bits));
        const auto last = static_cast<std::size_t>(63 - std::countl_zero(bits));
        return line.substr(position + first, last - first + 1);
    }

private:
    // The map's bits for characters position .. position + width - 1, the
    // first in bit 0.
    std::uint64_t fieldBits(std::size_t position, std::size_t width) const noexcept {
        const std::size_t word = position / 64;
        const std::size_t shift = position % 64;
        std::uint64_t bits = m_bits[word] >> shift;
        if (shift != 0 && word + 1 < 2)
            bits |= m_bits[word + 1] << (64 - shift);
        return bits & ((std::uint64_t{1} << width) - 1);
    }

    std::uint64_t m_bits[2] = {0, 0};
    bool m_valid = false;
};

static_assert(kTrelmLineWidth == 128, "the map holds two words");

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
    if (const auto digits = sevenDigits(text))
        return wholeHundredths(*digits, false);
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

    if (scale == 0 && mantissa <= kExactInDouble)
        return wholeHundredths(mantissa, negative);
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
    // A full line is trimmed through one map of its kept characters instead
    // of field by field.
    const KeptCharacters kept =
        line.size() >= kTrelmLineWidth ? KeptCharacters(line.data()) : KeptCharacters();
    std::size_t position = 0;
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        const int code = FieldWidths[static_cast<std::size_t>(i)];
        const std::size_t width = fieldWidth(code);
        const std::string_view raw =
            position < line.size() ? line.substr(position, width) : std::string_view();
        DecodedField& field = decoded.fields[static_cast<std::size_t>(i)];
        if (code > 0) {
            field.text = kept.valid() ? kept.trim(line, position, width) : trimText(raw);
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

int unreadNumbers(const DecodedLine& fields) noexcept {
    int unread = 0;
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
        const DecodedField& field = fields.fields[i];
        switch (kTrelmColumns[i].type) {
        case TrelmColumnType::String:
            break;
        case TrelmColumnType::Integer:
            unread += !field.text.empty() && !integerFromText(field.text);
            break;
        case TrelmColumnType::Price:
            unread += !field.price && !trimText(field.text).empty();
            break;
        }
    }
    return unread;
}
