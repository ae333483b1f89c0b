#pragma once

#include "base/code_pages.h"
#include "import/code_page_detection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Converts the lines of one price list from the code page they came in into
// the table's Windows-1252, so that the decoder counts characters as bytes.
//
// With a fixed code page every line is converted by it. With Automatic the
// file's code page is recognised (code_page_detection.h):
//   - from a sample of the whole file given before the first line
//     (addSample(): a regular file, all of it or evenly spread pieces);
//   - else (a FIFO) at the first line that holds a byte of 0x80 or above,
//     from that line and the bytes the reader holds behind it.
// A UTF-8 byte order mark at the start of the file settles it as UTF-8.
// Each line with a high byte is then also looked at by itself: a file that
// mixes code pages (Windows-1252 lines, then UTF-8 ones) has the lines that
// clearly read in another code page read in that one, and counts them
// (linesIn()). A file without a high byte counts as Windows-1252.
//
// Conversion:
//   Windows-1252  the line as it is (no copy)
//   DOS 850/437,  byte by byte through a 256-entry table
//   ISO-8859-15
//   UTF-8         character by character; the byte order mark is dropped
// A character the table's code page lacks, and a byte that is no valid
// UTF-8 in a UTF-8 line, becomes '?' and is counted in replaced().
//
// The line is cut to `characters` characters after the conversion, so the
// 13 fields of a UTF-8 line are cut by characters, not bytes. For that the
// reader keeps rawKeepLimit(characters) bytes of each line: four bytes a
// character where the file may be UTF-8. A UTF-8 line of exactly 128 bytes
// that holds a longer sequence was padded to the width by bytes, not by
// characters: its fields are cut at their byte positions, each converted
// by itself and filled up with blanks to its width.
//
// One converter serves one file on one thread.
class LineTextConverter {
public:
    explicit LineTextConverter(CodePage requested)
        : m_requested(requested)
        , m_file(requested) {}

    // The bytes of a line to keep for `characters` converted characters.
    std::size_t rawKeepLimit(std::size_t characters) const;

    // A piece of the file for the recognition, the file's first bytes in the
    // first piece. REQUIRES: no line converted yet.
    void addSample(std::string_view piece);

    // The line `raw` converted and cut to `characters` characters; `ahead`
    // is what the reader holds behind the line (for the recognition only).
    // The view is valid until the next call.
    std::string_view convert(std::string_view raw, std::string_view ahead, std::size_t characters);

    // The code page the file was read in: the requested one, the recognised
    // one, or Windows-1252 when nothing needed recognising.
    CodePage codePage() const {
        return m_file == CodePage::Automatic ? CodePage::Windows1252 : m_file;
    }

    // False when the recognition had to guess: the evidence for another
    // code page came close.
    bool clearCut() const { return m_clearCut; }

    // Lines read in `codePage` though the file was read in another one.
    std::uint64_t linesIn(CodePage codePage) const {
        return m_otherLines[static_cast<std::size_t>(codePage)];
    }

    // Characters that became '?'.
    std::uint64_t replaced() const { return m_replaced; }

private:
    // Settles the file's code page from `evidence`.
    void decide(const CodePageEvidence& evidence);
    std::string_view convertIn(CodePage codePage, std::string_view raw, std::size_t characters);
    std::string_view fromTable(std::string_view raw, const codepages::ByteTable& table,
                               std::size_t characters);
    // Appends the UTF-8 text `raw`, at most `characters` characters, to m_out.
    void appendFromUtf8(std::string_view raw, std::size_t characters);
    std::string_view fromUtf8(std::string_view raw, std::size_t characters);

    static constexpr std::size_t kCodePages = 6;

    const CodePage m_requested;
    CodePage m_file;
    CodePageEvidence m_sample;
    bool m_sampled = false;
    bool m_byteOrderMark = false; // the sample starts with one
    bool m_clearCut = true;
    bool m_firstLine = true;
    std::uint64_t m_replaced = 0;
    std::array<std::uint64_t, kCodePages> m_otherLines{};
    std::string m_out;
};
