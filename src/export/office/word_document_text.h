#pragma once

#include <string>
#include <string_view>

// The code page of the document's texts. Every text of a WordDocument is a
// string of Windows-1252 bytes: 0x00-0x7F and 0xA0-0xFF are the Unicode code
// points of the same value; 0x80-0x9F map to typographic characters (0x80 the
// euro sign U+20AC, 0x84 U+201E, 0x8A U+0160, ...); the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// of the same value, as the platform's own conversion does.
namespace wordtext {

// The Unicode code point of one Windows-1252 byte.
char32_t codePoint(unsigned char byte);

// Appends the UTF-8 form of a code point (below U+10000) to out.
void appendUtf8(std::string& out, char32_t codePoint);

// The whole text as UTF-8.
std::string toUtf8(std::string_view cp1252);

} // namespace wordtext
