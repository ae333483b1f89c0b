#pragma once

#include "base/code_pages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Converts the lines of one price list from the code page they came in into
// the table's Windows-1252, so that the decoder counts characters as bytes.
//
// With a fixed code page every line is converted by it. With Automatic the
// code page is decided at the first line that holds a byte of 0x80 or above,
// from that line and the bytes the reader holds behind it (a sample of up to
// a block, code_page_detection.h); lines before it are plain ASCII, which
// every code page reads alike, so they are taken as they are. A file without
// such a byte is taken unchanged throughout and counts as Windows-1252.
//
// Conversion:
//   Windows-1252  the line as it is (no copy)
//   DOS 850/437   byte by byte through a 256-entry table
//   UTF-8         character by character; a UTF-8 byte order mark at the
//                 start of the file is dropped
// A character the table's code page lacks, and a byte that is no valid
// UTF-8 in a UTF-8 file, becomes '?' and is counted in replaced().
//
// The line is cut to `characters` characters after the conversion, so the
// 13 fields of a UTF-8 line are cut by characters, not bytes. For that the
// reader keeps rawKeepLimit(characters) bytes of each line: four bytes a
// character where the file may be UTF-8.
//
// One converter serves one file on one thread.
class LineTextConverter {
public:
    explicit LineTextConverter(CodePage requested)
        : m_current(requested) {}

    // The bytes of a line to keep for `characters` converted characters.
    std::size_t rawKeepLimit(std::size_t characters) const;

    // The line `raw` converted and cut to `characters` characters; `ahead`
    // is what the reader holds behind the line (for the recognition only).
    // The view is valid until the next call.
    std::string_view convert(std::string_view raw, std::string_view ahead, std::size_t characters);

    // The code page the lines were read in: the requested one, the recognised
    // one, or Windows-1252 when nothing needed recognising.
    CodePage codePage() const {
        return m_current == CodePage::Automatic ? CodePage::Windows1252 : m_current;
    }

    // Characters that became '?'.
    std::uint64_t replaced() const { return m_replaced; }

private:
    std::string_view fromTable(std::string_view raw, const codepages::ByteTable& table,
                               std::size_t characters);
    std::string_view fromUtf8(std::string_view raw, std::size_t characters);

    CodePage m_current;
    bool m_firstLine = true;
    std::uint64_t m_replaced = 0;
    std::string m_out;
};
