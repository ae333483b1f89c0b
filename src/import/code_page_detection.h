#pragma once

#include "base/code_pages.h"

#include <cstdint>
#include <string_view>

// Recognises the code page of a price list from its bytes, by what stands
// around each byte of 0x80 or above rather than by its value alone.
//
// UTF-8: a lead byte 0xC2-0xF4 followed by the right number of continuation
// bytes 0x80-0xBF (no overlong forms, no surrogates) is a valid sequence. A
// sequence of three or four bytes counts for UTF-8; one of two bytes only
// when it stands for a Latin letter or sign (up to U+024F, or one that
// Windows-1252 has), since "Ü“" in a Windows-1252 list is valid UTF-8 too,
// for a Syriac letter. Any other byte of 0x80 or above is an invalid
// sequence. A sequence cut off by the end of a piece counts as neither.
//
// The 8-bit code pages (Windows-1252, DOS 850, DOS 437): each high byte is
// read as the character each code page puts there, and scored by how well
// that character fits between its neighbours (an ASCII letter or another
// high byte counts as a letter, then digits, blanks and the other signs):
//
//   character            fits (+2)                  misplaced
//   common letter        between two letters        alone: -1
//   (ä ö ü ß é è à ç ...) (+1 at a word's edge)
//   other letter         between two letters: +1    alone: -1
//   unit, currency       beside a digit or between  between two letters: -1
//   (° ² ½ ¾ µ Ø € £ §)  blanks (+1: ² after "mm",
//                        µ before "m")
//   opening quote „ ‚ «  before a word              inside or behind: -1
//   closing quote ” ’ …  behind a word or number    inside or before: -1
//   either quote “ ‘     before or behind a word    inside a word: -1
//   dash, bullet – — •   between blanks or digits   0
//   ellipsis …           behind a word or a blank   inside a word: -1
//   undefined byte       -                          always: -3
//   (1252's 0x81 0x8D 0x8F 0x90 0x9D)
//   box drawing, Greek   -                          always: -2
//   anything else        0                          0
// and a capital letter between two small ASCII letters is misplaced: -1.
//
// So the punctuation Windows-1252 keeps in 0x80-0x9F fits beside blanks,
// digits and word ends, its letters 0xC0-0xFF inside words; the DOS letters
// 0x80-0xA5 fit inside words and the DOS units (0xF8 °, 0xFD ², 0xAB ½, 0x9D
// Ø) beside digits.
//
// The verdict (verdict()): Windows-1252 is the format's own code page and
// the default; another code page must win clearly:
//
//   no high byte                         Automatic (plain ASCII reads alike
//                                        in every code page)
//   UTF-8 sequences, and at most one
//   invalid byte for eight of them       Utf8 (clear-cut without invalid ones)
//   the better DOS score leads the
//   Windows-1252 score by kMargin        Dos437 when it leads 850 by
//                                        kMargin, else Dos850
//   otherwise                            Windows1252
//
// A verdict is clear-cut when the chosen 8-bit code page leads the other
// family by kMargin and by an eighth of its score. A lone byte that reads
// sensibly either way (0x98, 0xE1) cannot move the verdict off Windows-1252.
struct CodePageVerdict {
    CodePage codePage = CodePage::Automatic;
    bool clearCut = true;
};

class CodePageEvidence {
public:
    // Points by which another code page must beat Windows-1252.
    static constexpr std::int64_t kMargin = 3;

    // Adds the bytes of `piece`; pieces need not be contiguous in the file.
    // The bytes at the piece's ends are scored as if the piece stood alone.
    void add(std::string_view piece);

    // The code page of all pieces added so far.
    CodePageVerdict verdict() const;

    // The code page of a line of a file read as `fileCodePage` (not
    // Automatic): the file's, unless this evidence (of that line alone)
    // clearly says otherwise: valid UTF-8 and no invalid byte in a file not
    // read as UTF-8, invalid UTF-8 in a UTF-8 file, or the other 8-bit family
    // leading by kMargin.
    CodePage lineCodePage(CodePage fileCodePage) const;

    std::uint64_t highBytes() const { return m_highBytes; }

private:
    // The 8-bit verdict alone, with `fallback` as the default.
    CodePageVerdict eightBitVerdict() const;
    bool utf8Wins() const;

    std::uint64_t m_highBytes = 0;
    std::uint64_t m_utf8Valid = 0;   // sequences of characters a list may hold
    std::uint64_t m_utf8Invalid = 0; // bytes that start no valid sequence
    std::int64_t m_windows = 0;      // the 8-bit scores
    std::int64_t m_dos850 = 0;
    std::int64_t m_dos437 = 0;
};

// The verdict on one sample.
CodePageVerdict detectCodePage(std::string_view sample);

// True when `text` holds a byte of 0x80 or above.
bool hasHighBytes(std::string_view text) noexcept;
