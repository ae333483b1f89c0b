/*
 * Decodes Windows-1252 through a 256-entry table, in which every byte maps to itself except
 * 0x80-0x9F, which take their entries from kHighBytes. The UTF-8 and UTF-16 conversions look up
 * each byte in that table. fromUtf16 goes the other way: values below 0x80 and from 0xA0 to 0xFF
 * are their own byte, and any other unit is searched among the 32 entries for 0x80-0x9F.
 */
#include "base/windows1252.h"

namespace windows1252 {

namespace {

// Code points of the bytes 0x80-0x9F; the undefined bytes keep their value.
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

constexpr std::array<char16_t, 256> makeTable() {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] =
            byte >= 0x80 && byte <= 0x9F ? kHighBytes[byte - 0x80] : static_cast<char16_t>(byte);
    return table;
}

} // namespace

const std::array<char16_t, 256> kCodePoints = makeTable();

bool isLatin1(std::string_view text) {
    for (const unsigned char c : text)
        if (kCodePoints[c] > 0xFF)
            return false;
    return true;
}

// The function writes at most three bytes. For example, 0x20AC gives 0xE2, 0x82, 0xAC: the top
// bits of 0x20AC are 2, the middle six bits are 0x02 and the low six are 0x2C.
void appendUtf8(std::string& out, char32_t cp) {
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

std::string toUtf8(std::string_view text) {
    std::string out;
    toUtf8(text, out);
    return out;
}

void toUtf8(std::string_view text, std::string& out) {
    out.clear();
    // The extra quarter leaves room for bytes above 0x7F, which grow to two or three UTF-8 bytes.
    out.reserve(text.size() + text.size() / 4);
    for (const unsigned char c : text) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            appendUtf8(out, kCodePoints[c]);
    }
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = kCodePoints[static_cast<unsigned char>(text[i])];
    return out;
}

char fromUtf16(char16_t unit, char replacement) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    // This search also returns the five undefined bytes, whose entries hold their own values.
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        if (kCodePoints[byte] == unit)
            return static_cast<char>(byte);
    // An unmapped unit yields the caller's replacement, whatever its value.
    return replacement;
}

} // namespace windows1252
