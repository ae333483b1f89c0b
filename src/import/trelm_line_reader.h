#pragma once

#include "import/trelm_layout.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

// Reads a Trelm price-list file line by line, in one pass over the file.
//
// Line structure (bytes, no code-page conversion):
//   - a line ends at a CR (13); an LF (10) directly behind that CR belongs to
//     the line break; an LF anywhere else is an ordinary character;
//   - a Ctrl-Z (26) marks the end of the file: nothing from it on is read;
//   - the last line needs no break; a line may be of any length.
// Examples: "a CR LF" is one line; "a CR LF CR LF" is two, "a" and "";
// "a LF b LF" is one line of four characters; "" has no line.
//
// The file is read in blocks of blockSize bytes. Only the first keepLimit
// characters of a line are kept (by default the 128 of a Trelm line); the rest
// of the line is counted as it streams past. Memory is one block plus
// keepLimit, whatever the length of the file or its lines.
//
// With a text converter (line_text_converter.h) each line is converted into
// the table's code page before it is returned, and the keep limit counts
// converted characters.
//
// One reader reads one file, on one thread. Not copyable.
class LineTextConverter;

class TrelmLineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 256 * 1024;
    static constexpr std::size_t kKeepAll = std::numeric_limits<std::size_t>::max();

    // Opens fileName for reading. Throws EInOutError with fileOpenErrorMessage()
    // when it cannot be opened or names a directory.
    // REQUIRES: blockSize > 0.
    explicit TrelmLineReader(const std::string& fileName, std::size_t keepLimit = kTrelmLineWidth,
                             std::size_t blockSize = kDefaultBlockSize);
    ~TrelmLineReader();

    TrelmLineReader(const TrelmLineReader&) = delete;
    TrelmLineReader& operator=(const TrelmLineReader&) = delete;

    // True when no line is left: the file is exhausted or the next character
    // is Ctrl-Z. May read the next block; throws EInOutError when that fails.
    bool atEnd();

    // Reads the next line and returns its first keepLimit characters, without
    // the line break. The view is valid until the next call of atEnd() or
    // readLine(). At the end it returns an empty view and counts no line.
    // Throws EInOutError when a read fails; the line is then lost and the
    // reader stands behind the last byte it got.
    std::string_view readLine();

    // Converts every line read from here on through `converter` (not owned;
    // null: bytes unchanged). REQUIRES: no line read yet.
    void setTextConverter(LineTextConverter* converter);

    // Lines returned by readLine() so far.
    std::uint64_t lineCount() const { return m_lineCount; }

    // Length of the line last read, including the characters not kept.
    std::uint64_t lastLineLength() const { return m_lastLineLength; }

    // Size in bytes of the file when it is a regular file, 0 otherwise
    // (a FIFO or a device has no size to go by).
    std::uint64_t fileSize() const { return m_fileSize; }

    // Bytes of the file taken in by the lines read so far (their breaks
    // included): how far the reading has come. At most the bytes read from
    // the file; a Ctrl-Z and what follows it are not counted.
    std::uint64_t bytesConsumed() const { return m_bytesRead - (m_end - m_position); }

private:
    // Reads the next block into the buffer. REQUIRES: the buffer is used up.
    // Returns false at the end of the file (or behind a Ctrl-Z).
    bool fill();
    // readLine() without the conversion: the first m_rawKeepLimit bytes.
    std::string_view readRawLine();
    // Skips the LF that may follow the CR just consumed, now or at the next fill.
    void consumeLineFeed();

    int m_fd = -1;
    std::size_t m_keepLimit;
    std::size_t m_rawKeepLimit; // bytes kept before the conversion
    LineTextConverter* m_converter = nullptr;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_position = 0;     // next unread byte in m_buffer
    std::size_t m_end = 0;          // end of the valid bytes in m_buffer
    bool m_endOfFile = false;       // no block follows the one in the buffer
    bool m_pendingLineFeed = false; // the last block ended with a CR
    std::string m_line;             // the kept part of a line that spans blocks
    std::uint64_t m_lineCount = 0;
    std::uint64_t m_lastLineLength = 0;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_bytesRead = 0; // bytes of the blocks in and before the buffer, up to m_end
};
