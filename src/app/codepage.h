#pragma once

#include <QString>
#include <string>
#include <string_view>

// The 8-bit code page of the table's texts: Windows-1252.
//
// Cell texts are bytes and stay bytes in the table; the window decodes them
// here for display and encodes typed text back. The document writers that
// need Unicode (.xlsx, .docx, RTF escapes) decode the same code page with
// base/windows1252.h. Bytes 0x00..0x7F are ASCII, 0xA0..0xFF
// are Latin-1, and 0x80..0x9F hold the Windows additions (0x80 the euro sign,
// 0x8A S with caron, 0x93/0x94 curly quotes, ...). The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the
// control characters of the same value, as the Windows conversion does, so
// every byte has a character and decoding never fails.

// Decodes bytes of the code page.
QString fromCodePage(std::string_view bytes);

// Encodes text into the code page; a character the code page lacks becomes
// `replacement`.
std::string toCodePage(const QString& text, char replacement = '?');

// The text of an error message: messages of the core mix file names (UTF-8
// on this system) with cell texts (code page). Valid UTF-8 is taken as UTF-8,
// anything else as code-page bytes.
QString messageText(std::string_view message);
