#include "export/office/spreadsheet/xlsx_text_escape.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kEscapedUnderscore = "_x005F_";
constexpr std::string_view kEscapedCr = "_x000D_";
// '_', 'x' or 'X', four hexadecimal digits, '_'.
constexpr std::size_t kSequenceLength = 7;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when an escape sequence starts at text[i].
bool escapeSequenceAt(std::string_view text, std::size_t i) {
    if (text.size() - i < kSequenceLength || text[i] != '_' ||
        (text[i + 1] != 'x' && text[i + 1] != 'X') || text[i + 6] != '_')
        return false;
    return isHexDigit(text[i + 2]) && isHexDigit(text[i + 3]) && isHexDigit(text[i + 4]) &&
           isHexDigit(text[i + 5]);
}

} // namespace

void escapeXlsxText(std::string& utf8) {
    // Almost every text has neither an underscore nor a CR: look for one
    // that needs escaping before copying.
    const std::string_view text = utf8;
    std::size_t i = text.find_first_of("_\r");
    while (i != std::string_view::npos && text[i] == '_' && !escapeSequenceAt(text, i))
        i = text.find_first_of("_\r", i + 1);
    if (i == std::string_view::npos)
        return;
    std::string escaped(text.substr(0, i));
    for (; i < text.size(); ++i) {
        if (text[i] == '\r')
            escaped += kEscapedCr;
        else if (escapeSequenceAt(text, i))
            escaped += kEscapedUnderscore;
        else
            escaped += text[i];
    }
    utf8.swap(escaped);
}
