#pragma once

#include <string_view>

// The one rule for blanks and letter case in names and keywords: field and
// column names, sort lists, font names, "NAN"/"INF", file types. Only the
// ASCII letters a-z and A-Z have a case here; bytes of 0x80 and above are
// Windows-1252 text whose case rules belong to a code page, so they compare
// as they are, whatever the process's locale says (std::tolower and
// strcasecmp would follow it).

// Blanks are space and tab.
constexpr bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// `text` without its leading and trailing blanks.
constexpr std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// a-z become A-Z; every other byte stays.
constexpr unsigned char asciiUpper(unsigned char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - ('a' - 'A')) : ch;
}

// True when `a` and `b` differ at most in the case of ASCII letters.
constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(static_cast<unsigned char>(a[i])) !=
            asciiUpper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
