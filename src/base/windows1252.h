#pragma once

#include <array>
#include <string>
#include <string_view>

// The 8-bit code page of the table's texts: Windows-1252.
//
// Cell texts are bytes and stay bytes in the core; whatever shows or writes
// them as Unicode decodes them here. Bytes 0x00-0x7F are ASCII, 0xA0-0xFF are
// Latin-1 (the code point of the same value), and 0x80-0x9F hold the Windows
// additions (0x80 the euro sign U+20AC, 0x84 U+201E, 0x8A U+0160, ...). The
// five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// decode to the C1 control of the same value, as the Windows conversion does,
// so every byte has a character and decoding never fails. Every character
// lies in the Basic Multilingual Plane: one UTF-16 unit per byte.
namespace windows1252 {

// The code point of every byte, indexed by the byte.
extern const std::array<char16_t, 256> kCodePoints;

// The Unicode code point of one byte.
inline char32_t codePoint(unsigned char byte) {
    return kCodePoints[byte];
}

// True when every byte decodes below U+0100, so the text can be stored as
// 8-bit Latin-1.
bool isLatin1(std::string_view text);

// Appends the UTF-8 form of a code point below U+10000 to `out`.
void appendUtf8(std::string& out, char32_t codePoint);

// The text as UTF-8.
std::string toUtf8(std::string_view text);
// The same into `out` (replacing its content), reusing its storage.
void toUtf8(std::string_view text, std::string& out);

// The text as UTF-16, one unit per byte.
std::u16string toUtf16(std::string_view text);

// The byte of a UTF-16 unit, or `replacement` when the code page lacks it.
char fromUtf16(char16_t unit, char replacement);

} // namespace windows1252
