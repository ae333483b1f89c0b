#pragma once

#include "base/file_error.h"
#include "base/safe_file_writer.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing the table's working file, and the file errors.
//
// The working file is a text file of lines, one byte per character, no
// byte-order mark:
//   reading  a line ends at CR, LF or CR LF; the last line needs no line end;
//            a zero byte ends the text (no line after it is read; the line
//            it stands in is measured to its line end, see
//            zeroCutLineLength)
//   writing  every line, the last included, ends with CR LF
// What the lines mean (header, rows, ">>" special lines) is the table's
// business (csv_data_set_file.cpp).

// A file that could not be opened, created or written. The message names the
// full path and carries no table prefix.
class EStreamError : public FileError {
public:
    explicit EStreamError(const std::string& message, std::string file = {})
        : FileError(message, std::move(file)) {}
};
// "Cannot open file <path>": an existing file that cannot be read.
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& path)
        : EStreamError("Cannot open file " + path, path) {}
};
// "Cannot create file <path>": a file that cannot be created, written or
// replaced (missing rights, full disk, a directory part that is a file).
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& path)
        : EStreamError("Cannot create file " + path, path) {}
};
// A broken precondition of the caller, such as opening a table without a
// file name. The message is the bare text.
class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const std::string& message)
        : std::logic_error(message) {}
};

// Reads a file line by line in one pass through a fixed-size buffer, so the
// extra memory is one buffer plus one line of at most kMaxKeptLineLength
// characters, whatever the file's size: a longer line is cut to that length
// and the rest of it skipped as it streams past (every limit of the table
// lies far below). Not copyable; the file is closed when the reader is
// destroyed.
class WorkingFileReader {
public:
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;
    static constexpr std::size_t kMaxKeptLineLength = 64 * 1024;

    // Opens `path` for reading. Throws EFOpenError when it cannot or when it
    // is not a regular file.
    explicit WorkingFileReader(const std::string& path,
                               std::size_t bufferSize = kDefaultBufferSize);
    ~WorkingFileReader();
    WorkingFileReader(const WorkingFileReader&) = delete;
    WorkingFileReader& operator=(const WorkingFileReader&) = delete;

    // The next line without its line end; false at the end of the text.
    // The view is valid until the next call. Throws EFOpenError on a read error.
    bool nextLine(std::string_view& line);

    // Once a zero byte ended the text: the length of the line it stands in,
    // counted from the line's start to its line end (or the end of the
    // file) with the zero byte and whatever follows it; counting stops a
    // little past kMaxKeptLineLength. 0 while no zero byte was met. A line
    // that a zero byte cut is reported by nextLine() as the text before the
    // byte (no line at all when the byte starts it).
    std::size_t zeroCutLineLength() const { return m_zeroCutLength; }
    // The text before that zero byte (at most kMaxKeptLineLength characters).
    std::string_view zeroCutLineStart() const { return m_zeroCutLine; }

private:
    // Refills the buffer; false at the end of the file.
    bool fill();
    // Appends to m_carry what still fits below kMaxKeptLineLength.
    void appendKept(const char* begin, std::size_t count);
    // Reads past the rest of the current line up to its line end (not taken)
    // or the end of the file; returns the number of bytes passed, stopping
    // once lengthSoFar + that number exceeds kMaxKeptLineLength.
    std::size_t measureRestOfLine(std::size_t lengthSoFar);

    std::string m_path;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::string m_carry;         // the start of a line that crosses a refill
    bool m_skipLineFeed = false; // the last line ended with CR; drop a LF that follows
    bool m_finished = false;     // end of file or a zero byte reached
    std::string m_zeroCutLine;   // see zeroCutLineStart()
    std::size_t m_zeroCutLength = 0;
};

// Writes the working file in one piece through SafeFileWriter: the bytes go
// to a temporary file in the target's directory (missing directories are
// created first), which replaces the target only when everything was
// written. A failure at any step throws EFCreateError naming the target,
// removes the temporary file and leaves an existing target as it was. Not
// copyable; destroying an uncommitted writer removes its temporary file.
class WorkingFileWriter {
public:
    explicit WorkingFileWriter(std::string targetPath);

    void write(std::string_view bytes);
    // write(line) followed by CR LF.
    void writeLine(std::string_view line);
    // Flushes, syncs and renames the temporary file over the target.
    void commit();

    const std::string& targetPath() const { return m_file.target(); }

private:
    SafeFileWriter m_file;
};
