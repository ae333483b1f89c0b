#pragma once

#include "base/code_pages.h"

#include <cstdint>
#include <string_view>

// Recognises the code page of a price list from a sample of its bytes.
//
// The evidence, over every byte of the sample:
//   - UTF-8: a lead byte 0xC2-0xF4 followed by the right number of
//     continuation bytes 0x80-0xBF (no overlong forms, no surrogates) is one
//     valid sequence; any other byte of 0x80 or above is an invalid one. A
//     sequence cut off by the end of a sample piece counts as neither.
//   - The umlauts, sharp s and French accented letters where DOS puts them
//     (0x80-0x9A, 0xA0-0xA5, and 0xE1 for sharp s) against where Windows-1252
//     puts them (0xC0-0xFF except 0xE1, the multiplication and division
//     signs). 0xE1 is sharp s in DOS and a-acute in Windows; it counts for
//     DOS, since a German list holds far more sharp s than a-acute.
//   - Bytes at which only code page 437 has a letter (0xEE epsilon, 0xFC
//     superscript n) against those at which only 850 has one (0x9B o-slash,
//     0x9D O-slash, the accented capitals 0xB5-0xB7, 0xC6-0xC7, 0xD0-0xD8,
//     0xDE, and 0xEC y-acute).
//
// The verdict:
//   no byte of 0x80 or above              Automatic (undecided: plain ASCII,
//                                         which every code page reads alike)
//   valid UTF-8 sequences, and at most one invalid byte for every eight
//   valid sequences                       Utf8
//   more DOS letters than Windows ones    Dos437 when more 437-only than
//                                         850-only letters, else Dos850
//   otherwise                             Windows1252
class CodePageEvidence {
public:
    // Adds the bytes of `piece`; pieces need not be contiguous in the file.
    void add(std::string_view piece);

    CodePage verdict() const;

    std::uint64_t highBytes() const { return m_highBytes; }

private:
    std::uint64_t m_highBytes = 0;
    std::uint64_t m_utf8Valid = 0;
    std::uint64_t m_utf8Invalid = 0;
    std::uint64_t m_dosLetters = 0;
    std::uint64_t m_windowsLetters = 0;
    std::uint64_t m_only437 = 0;
    std::uint64_t m_only850 = 0;
};

// The verdict on one sample.
CodePage detectCodePage(std::string_view sample);

// True when `text` holds a byte of 0x80 or above.
bool hasHighBytes(std::string_view text) noexcept;
