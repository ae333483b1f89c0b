#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text conversions of the spreadsheet writers. Cell texts arrive as
// Windows-1252 bytes: 0x00-0x7F and 0xA0-0xFF are the Unicode code points of
// the same value (Latin-1); 0x80-0x9F map to other code points (0x80 is the
// euro sign U+20AC, 0x8A is U+0160, ...); the five bytes that the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the
// same value, as the platform's own conversion does.

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252ToCodePoint(unsigned char byte);

// True when every byte has a code point below 0x100, so the text can be stored
// as 8-bit Latin-1 ("compressed" Unicode in BIFF8).
bool cp1252IsLatin1(std::string_view text);

// The text as UTF-8.
std::string cp1252ToUtf8(std::string_view text);
// The same into `out` (replacing its content), reusing its storage.
void cp1252ToUtf8(std::string_view text, std::string& out);

// The text as UTF-16 code units (every Windows-1252 character is in the BMP,
// so one unit per byte).
std::u16string cp1252ToUtf16(std::string_view text);

// How many characters the General number format shows for the number: the
// length of the shortest text that reads back as the value, with at most
// 11 characters as a spreadsheet's default column shows ("1234567.891",
// "1.23457E+15").
int generalNumberWidth(double value);
int generalNumberWidth(std::int32_t value);
