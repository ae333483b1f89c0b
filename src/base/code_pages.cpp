#include "base/code_pages.h"

#include "base/ascii_text.h"
#include "base/windows1252.h"

std::string_view codePageName(CodePage codePage) {
    switch (codePage) {
    case CodePage::Automatic:
        return "Automatic";
    case CodePage::Windows1252:
        return "Windows-1252";
    case CodePage::Dos850:
        return "DOS 850";
    case CodePage::Dos437:
        return "DOS 437";
    case CodePage::Utf8:
        return "UTF-8";
    case CodePage::Iso885915:
        return "ISO-8859-15";
    }
    return "Automatic";
}

std::optional<CodePage> codePageFromOption(std::string_view option) {
    struct Spelling {
        std::string_view text;
        CodePage codePage;
    };
    static constexpr Spelling kSpellings[] = {
        {"auto", CodePage::Automatic},     {"1252", CodePage::Windows1252},
        {"cp1252", CodePage::Windows1252}, {"windows-1252", CodePage::Windows1252},
        {"latin1", CodePage::Windows1252}, {"850", CodePage::Dos850},
        {"cp850", CodePage::Dos850},       {"437", CodePage::Dos437},
        {"cp437", CodePage::Dos437},       {"utf-8", CodePage::Utf8},
        {"utf8", CodePage::Utf8},          {"iso-8859-15", CodePage::Iso885915},
        {"8859-15", CodePage::Iso885915},  {"latin9", CodePage::Iso885915},
    };
    for (const Spelling& spelling : kSpellings) {
        if (equalsIgnoreCase(option, spelling.text))
            return spelling.codePage;
    }
    return std::nullopt;
}

namespace codepages {

// Code page 850, bytes 0x80-0xFF: row 0x80 first, sixteen a row.
const std::array<char16_t, 128> kDos850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8
};

// Code page 437, bytes 0x80-0xFF: the letters of 0x80-0xA5 as in 850 except
// 0x9B/0x9D/0x9E (cent, yen, peseta), box drawing from 0xB0 to 0xDF, Greek
// and mathematical signs from 0xE0.
const std::array<char16_t, 128> kDos437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

std::optional<unsigned char> windows1252Byte(char32_t codePoint) {
    if (codePoint > 0xFFFF)
        return std::nullopt;
    // '?' never stands for a character other than itself, so it can mark
    // the characters the code page lacks.
    const char byte = windows1252::fromUtf16(static_cast<char16_t>(codePoint), '?');
    if (byte == '?' && codePoint != U'?')
        return std::nullopt;
    // The five undefined bytes decode to C1 controls; a C1 control in the
    // input is no character of the code page.
    if (codePoint >= 0x80 && codePoint <= 0x9F)
        return std::nullopt;
    return static_cast<unsigned char>(byte);
}

namespace {

ByteTable makeByteTable(const std::array<char16_t, 128>& high) {
    ByteTable table{};
    for (int byte = 0; byte < 0x80; ++byte) {
        table.toWindows1252[byte] = static_cast<unsigned char>(byte);
        table.missing[byte] = false;
    }
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::optional<unsigned char> mapped = windows1252Byte(high[byte - 0x80]);
        table.toWindows1252[byte] = mapped.value_or('?');
        table.missing[byte] = !mapped;
    }
    return table;
}

// ISO-8859-15: Latin-1 except eight bytes; 0x80-0x9F are control codes.
std::array<char16_t, 128> makeIso885915High() {
    std::array<char16_t, 128> high{};
    for (int byte = 0x80; byte < 0x100; ++byte)
        high[byte - 0x80] = static_cast<char16_t>(byte);
    high[0xA4 - 0x80] = 0x20AC; // euro sign
    high[0xA6 - 0x80] = 0x0160; // S caron
    high[0xA8 - 0x80] = 0x0161;
    high[0xB4 - 0x80] = 0x017D; // Z caron
    high[0xB8 - 0x80] = 0x017E;
    high[0xBC - 0x80] = 0x0152; // OE ligature
    high[0xBD - 0x80] = 0x0153;
    high[0xBE - 0x80] = 0x0178; // Y diaeresis
    return high;
}

} // namespace

const ByteTable kDos850 = makeByteTable(kDos850High);
const ByteTable kDos437 = makeByteTable(kDos437High);
const ByteTable kIso885915 = makeByteTable(makeIso885915High());

} // namespace codepages
