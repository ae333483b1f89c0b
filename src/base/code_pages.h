#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The code pages a price list may come in, and their conversion into the
// table's code page, Windows-1252 (windows1252.h).
//
//   Windows-1252  what the table holds: taken byte for byte.
//   DOS 850       old DOS systems (Western Europe): 0x81 is u-umlaut, 0x84
//                 a-umlaut, 0x94 o-umlaut, 0x8E/0x99/0x9A the capitals, 0xE1
//                 sharp s, 0x82 e-acute, 0x8A e-grave, 0x87 c-cedilla, ...
//   DOS 437       the original PC code page: the same letters at 0x80-0xA5
//                 and 0xE1, but box drawing where 850 has accented capitals
//                 and Greek letters at 0xE0-0xEF.
//   ISO-8859-15   Latin-9: Latin-1 with the euro sign at 0xA4 and Š š Ž ž
//                 Œ œ Ÿ at 0xA6 0xA8 0xB4 0xB8 0xBC 0xBD 0xBE; 0x80-0x9F are
//                 control codes, no characters.
//   UTF-8         one to four bytes a character.
//
// Bytes 0x00-0x7F are ASCII in all of them and stay unchanged. A character
// that Windows-1252 lacks (box drawing, Greek, most of Unicode) becomes '?'.
enum class CodePage {
    Automatic,   // recognised from the file's bytes (code_page_detection.h)
    Windows1252, // the table's own code page
    Dos850,
    Dos437,
    Utf8,
    Iso885915,
};

// The name the window and the batch mode show: "Automatic", "Windows-1252",
// "DOS 850", "DOS 437", "UTF-8", "ISO-8859-15".
std::string_view codePageName(CodePage codePage);

// The code page a user names (--codepage, letter case ignored): auto;
// 1252, cp1252, windows-1252 and latin1 (whose printable characters
// Windows-1252 holds at the same bytes; its 0x80-0x9F are read as Windows-1252
// too, as every reader of such lists does); 850, cp850; 437, cp437; utf-8,
// utf8; iso-8859-15, latin9, 8859-15. No value for anything else.
std::optional<CodePage> codePageFromOption(std::string_view option);

namespace codepages {

// The byte of the table's code page for one byte of a DOS code page: ASCII
// unchanged, a character Windows-1252 lacks as '?' (flagged in kMissing).
struct ByteTable {
    std::array<unsigned char, 256> toWindows1252;
    std::array<bool, 256> missing; // the byte's character is not in Windows-1252
};
extern const ByteTable kDos850;
extern const ByteTable kDos437;
extern const ByteTable kIso885915;

// The Unicode code points of the bytes 0x80-0xFF of each DOS code page,
// indexed by byte - 0x80.
extern const std::array<char16_t, 128> kDos850High;
extern const std::array<char16_t, 128> kDos437High;

// The Windows-1252 byte of a Unicode code point, or no value when the code
// page lacks it.
std::optional<unsigned char> windows1252Byte(char32_t codePoint);

} // namespace codepages
