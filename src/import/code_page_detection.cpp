#include "import/code_page_detection.h"

#include <array>
#include <cstring>

namespace {

// What each byte tells of the code page, as bit flags.
enum ByteClass : unsigned char {
    kDosLetter = 1,     // a letter where DOS puts its accented letters
    kWindowsLetter = 2, // an accented letter of Windows-1252
    kOnly437 = 4,       // a letter in 437, none in 850
    kOnly850 = 8,       // a letter in 850, none in 437
};

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> classes{};
    for (int byte = 0x80; byte <= 0x9A; ++byte)
        classes[byte] |= kDosLetter;
    for (int byte = 0xA0; byte <= 0xA5; ++byte)
        classes[byte] |= kDosLetter;
    classes[0xE1] |= kDosLetter;
    for (int byte = 0xC0; byte <= 0xFF; ++byte)
        if (byte != 0xE1 && byte != 0xD7 &&
            byte != 0xF7) // not the multiplication and division signs
            classes[byte] |= kWindowsLetter;
    classes[0xEE] |= kOnly437;
    classes[0xFC] |= kOnly437;
    for (const int byte : {0x9B, 0x9D, 0xB5, 0xB6, 0xB7, 0xC6, 0xC7, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4,
                           0xD5, 0xD6, 0xD7, 0xD8, 0xDE, 0xEC})
        classes[byte] |= kOnly850;
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = makeClasses();

// The length of the valid UTF-8 sequence at `text`, 0 when it is invalid,
// -1 when the text ends inside an otherwise valid sequence.
int utf8SequenceLength(const unsigned char* text, std::size_t available) {
    const unsigned char lead = text[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= available)
            return -1;
        const unsigned char next = text[i];
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
            return 0;
    }
    return length;
}

} // namespace

bool hasHighBytes(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t any = 0;
    while (left >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
        p += 8;
        left -= 8;
    }
    while (left > 0) {
        any |= static_cast<unsigned char>(*p++);
        --left;
    }
    return (any & 0x8080808080808080ULL) != 0;
}

void CodePageEvidence::add(std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t size = piece.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(bytes + i, size - i);
        if (length > 0) {
            ++m_utf8Valid;
            m_highBytes += static_cast<std::uint64_t>(length);
            i += static_cast<std::size_t>(length);
            continue;
        }
        // A sequence cut off by the end of the piece (length < 0) is no
        // evidence for or against UTF-8; its bytes still count as letters
        // of the 8-bit code pages.
        const std::size_t end = length < 0 ? size : i + 1;
        m_utf8Invalid += length == 0;
        for (; i < end; ++i) {
            const unsigned char classes = kClasses[bytes[i]];
            m_highBytes += bytes[i] >= 0x80;
            m_dosLetters += (classes & kDosLetter) != 0;
            m_windowsLetters += (classes & kWindowsLetter) != 0;
            m_only437 += (classes & kOnly437) != 0;
            m_only850 += (classes & kOnly850) != 0;
        }
    }
}

CodePage CodePageEvidence::verdict() const {
    if (m_highBytes == 0)
        return CodePage::Automatic;
    if (m_utf8Valid > 0 && m_utf8Invalid * 8 <= m_utf8Valid)
        return CodePage::Utf8;
    if (m_dosLetters > m_windowsLetters)
        return m_only437 > m_only850 ? CodePage::Dos437 : CodePage::Dos850;
    return CodePage::Windows1252;
}

CodePage detectCodePage(std::string_view sample) {
    CodePageEvidence evidence;
    evidence.add(sample);
    return evidence.verdict();
}
