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
//     the line break;
//   - an LF anywhere else is an ordinary character, except in a file whose
//     first line break is an LF alone (any Unix tool's output): there an LF
//     ends a line too, so that such a file gives one line a line and not a
//     single line of everything. The first break decides, so the reader
//     still streams;
//   - a Ctrl-Z (26) marks the end of the file: nothing from it on is read.
//     What follows it is still read past, to tell whether the file was cut
//     (ctrlZCut(): anything but blanks, CR, LF and more Ctrl-Z follows);
//   - the last line needs no break; a line may be of any length.
// Examples: "a CR LF" is one line; "a CR LF CR LF" is two, "a" and "";
// "a CR LF b LF c" is two, "a" and "b LF c"; "a LF b LF" is two, "a" and
// "b"; "a LF b CR LF c CR d" four, "a", "b", "c" and "d"; "" has no
// line.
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

    // Calls `piece` with the file's bytes for the code page's recognition:
    // the whole file when it is at most sampleLimit bytes, else
    // kSamplePieces pieces spread evenly over it, the first at its start,
    // each cut back to its last line break. Nothing for a file without a
    // size (a FIFO). Reads with pread(): the reading position stays.
    static constexpr std::size_t kSampleLimit = 4 * 1024 * 1024;
    static constexpr std::size_t kSamplePieces = 64;
    template <typename Piece> void sample(Piece&& piece) const {
        sampleInto(&piece, [](void* context, std::string_view bytes) {
            (*static_cast<Piece*>(context))(bytes);
        });
    }

    // Waits until the file has bytes to read or its writer closed it (a
    // FIFO whose writer has not come yet), at most `milliseconds` (-1: for
    // as long as it takes). True when reading will not wait. A regular file
    // never waits.
    bool waitForData(int milliseconds);

    // A Ctrl-Z that ended the file before more than blanks, CR, LF and
    // Ctrl-Z: the line it stands in (counted from 1) and the bytes from it
    // to the end of the file that were not read. Known once atEnd() is true.
    struct Cut {
        std::uint64_t line = 0; // 0: the file was not cut
        std::uint64_t bytesNotRead = 0;
    };
    const Cut& ctrlZCut() const { return m_cut; }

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
    // The first line break in [start, start + size): a CR, or an LF in a file
    // whose lines end in LF. Settles that at the first break.
    const char* findBreak(const char* start, std::size_t size);
    // After a Ctrl-Z at m_end: reads the rest of the file and notes the cut.
    void readPastCtrlZ(std::size_t afterInBlock, std::size_t blockEnd);
    void sampleInto(void* context, void (*piece)(void*, std::string_view)) const;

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
    enum class Breaks { Unknown, CarriageReturn, LineFeed };
    Breaks m_breaks = Breaks::Unknown; // how the file's lines end, from its first break
    bool m_lineBroken = true;          // the last line read ended at a break
    Cut m_cut;
    std::string m_line; // the kept part of a line that spans blocks
    std::uint64_t m_lineCount = 0;
    std::uint64_t m_lastLineLength = 0;
    std::uint64_t m_fileSize = 0;
    bool m_isFifo = false;
    std::uint64_t m_bytesRead = 0; // bytes of the blocks in and before the buffer, up to m_end
};
