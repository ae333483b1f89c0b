/*
 * Reads the working file line by line through one fixed buffer and writes it through
 * SafeFileWriter, turning every failure into the header's file errors. nextLine() refills the
 * buffer with fill() when it runs dry and keeps a line that crosses a refill in m_carry through
 * appendKept(). On a zero byte it records the cut line and counts what follows with
 * measureRestOfLine().
 */
#include "table/working_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- WorkingFileReader -------------------------------------------------------

WorkingFileReader::WorkingFileReader(const std::string& path, std::size_t bufferSize)
    : m_path(path)
    , m_buffer(std::max<std::size_t>(bufferSize, 16)) {
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
    // Only a regular file can be a working file: a directory, a FIFO or a
    // device is refused before anything is read.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        throw EFOpenError(path);
    struct stat info {};
    // The constructor throws here, so the destructor never runs and the descriptor has to be
    // closed by hand.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw EFOpenError(path);
    }
}

WorkingFileReader::~WorkingFileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WorkingFileReader::fill() {
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (got < 0) {
            // An interrupted read is retried; any other error becomes EFOpenError.
            if (errno == EINTR)
                continue;
            throw EFOpenError(m_path);
        }
        m_pos = 0;
        m_end = static_cast<std::size_t>(got);
        return got > 0;
    }
}

void WorkingFileReader::appendKept(const char* begin, std::size_t count) {
    // Bytes past the cap are dropped: with 65530 kept and count 100, only 6 are appended.
    if (m_carry.size() < kMaxKeptLineLength)
        m_carry.append(begin, std::min(count, kMaxKeptLineLength - m_carry.size()));
}

bool WorkingFileReader::nextLine(std::string_view& line) {
    // Clearing m_carry ends the previous view when it pointed into m_carry.
    m_carry.clear();
    bool haveCarry = false;
    for (;;) {
        if (m_finished) {
            // The last line needs no line end.
            if (haveCarry) {
                line = m_carry;
                return true;
            }
            return false;
        }
        // At the end of the file the loop comes back to return a carried last line, or false.
        if (m_pos == m_end && !fill()) {
            m_finished = true;
            continue;
        }
        // This is checked after a refill, so a CR at the end of one chunk and an LF at the start
        // of the next still make one line end.
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (m_buffer[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        const char* begin = m_buffer.data() + m_pos;
        const std::size_t available = m_end - m_pos;
        std::size_t n = 0;
        while (n < available && begin[n] != '\n' && begin[n] != '\r' && begin[n] != '\0')
            ++n;
        if (n == available) {
            // The line goes on in the next chunk.
            appendKept(begin, n);
            haveCarry = true;
            m_pos = m_end;
            continue;
        }
        const char end = begin[n];
        // Steps past the line end or zero byte, so the next call starts after it.
        m_pos += n + 1;
        if (end == '\0') {
            m_finished = true;
            // The kept part is copied first: measuring the rest of the line
            // refills the buffer.
            if (haveCarry)
                appendKept(begin, n);
            else
                m_carry.assign(begin, std::min(n, kMaxKeptLineLength));
            // m_zeroCutLine outlives later calls, which clear m_carry, so the returned view stays
            // valid; m_finished makes every later call return false.
            m_zeroCutLine = m_carry;
            // Counts the kept text, the zero byte and the rest up to the line end: "ab\0cd\n"
            // gives 2 + 1 + 2 = 5.
            m_zeroCutLength = m_carry.size() + 1 + measureRestOfLine(m_carry.size() + 1);
            if (m_zeroCutLine.empty())
                return false;
            line = m_zeroCutLine;
            return true;
        }
        if (end == '\r') {
            // The next call drops an LF right after this CR, so CR LF is not read as two line
            // ends.
            m_skipLineFeed = true;
        }
        if (haveCarry) {
            appendKept(begin, n);
            line = m_carry;
        } else {
            // Points into m_buffer, which the next fill() overwrites.
            line = std::string_view(begin, n);
        }
        return true;
    }
}

std::size_t WorkingFileReader::measureRestOfLine(std::size_t lengthSoFar) {
    std::size_t rest = 0;
    for (;;) {
        if (lengthSoFar + rest > kMaxKeptLineLength)
            return rest;
        if (m_pos == m_end && !fill())
            return rest;
        const char* begin = m_buffer.data() + m_pos;
        const std::size_t available = m_end - m_pos;
        std::size_t n = 0;
        // Zero bytes count here like any other byte; only CR or LF ends the line.
        while (n < available && begin[n] != '\n' && begin[n] != '\r')
            ++n;
        rest += n;
        m_pos += n;
        if (n < available)
            return rest;
    }
}

// ---- WorkingFileWriter ---------------------------------------------------------

namespace {

// The function try block turns a SafeFileError from opening into EFCreateError naming the target.
SafeFileWriter createWorkingFile(std::string targetPath) try {
    SafeFileOptions options;
    options.createDirectories = true;
    options.bufferSize = 1024 * 1024;
    return SafeFileWriter(std::move(targetPath), options);
} catch (const SafeFileError& error) {
    throw EFCreateError(error.target());
}

} // namespace

WorkingFileWriter::WorkingFileWriter(std::string targetPath)
    : m_file(createWorkingFile(std::move(targetPath))) {}

void WorkingFileWriter::write(std::string_view bytes) {
    try {
        m_file.write(bytes);
    } catch (const SafeFileError& error) {
        throw EFCreateError(error.target());
    }
}

void WorkingFileWriter::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

void WorkingFileWriter::commit() {
    try {
        m_file.commit();
    } catch (const SafeFileError& error) {
        throw EFCreateError(error.target());
    }
}
