/*
 * Converts Windows-1252 bytes to Unicode code points and to UTF-8. Bytes 0x80-0x9F are looked up
 * in the table; all other bytes keep their value.
 */
#include "word_document_text.h"

namespace wordtext {

namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

char32_t codePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

// Only one- to three-byte forms are produced, which is enough because codePoint() never returns a
// value above U+FFFF.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string toUtf8(std::string_view cp1252) {
    std::string out;
    // A quarter extra is reserved because bytes from 0x80 up take two or three UTF-8 bytes.
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (const char c : cp1252)
        appendUtf8(out, codePoint(static_cast<unsigned char>(c)));
    return out;
}

} // namespace wordtext
