#include "table/working_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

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
    if (m_carry.size() < kMaxKeptLineLength)
        m_carry.append(begin, std::min(count, kMaxKeptLineLength - m_carry.size()));
}

bool WorkingFileReader::nextLine(std::string_view& line) {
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
        if (m_pos == m_end && !fill()) {
            m_finished = true;
            continue;
        }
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
        m_pos += n + 1;
        if (end == '\0') {
            m_finished = true;
            if (n == 0 && !haveCarry)
                return false;
        } else if (end == '\r') {
            m_skipLineFeed = true;
        }
        if (haveCarry) {
            appendKept(begin, n);
            line = m_carry;
        } else {
            line = std::string_view(begin, n);
        }
        return true;
    }
}

// ---- WorkingFileWriter ---------------------------------------------------------

namespace {
constexpr std::size_t kWriteBufferSize = 1024 * 1024;

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
} // namespace

WorkingFileWriter::WorkingFileWriter(std::string targetPath)
    : m_targetPath(std::move(targetPath)) {
    const fs::path target(m_targetPath);
    fs::path directory = target.parent_path();
    if (directory.empty())
        directory = ".";
    std::error_code error;
    fs::create_directories(directory, error);
    if (error || !fs::is_directory(directory, error))
        throw EFCreateError(m_targetPath);

    std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw EFCreateError(m_targetPath);
    m_tempPath = pattern;

    // mkstemp creates the file for the owner only; give it the rights of the
    // file it replaces, or those of a newly created file.
    struct stat info {};
    mode_t mode;
    if (::stat(m_targetPath.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    m_buffer.reserve(kWriteBufferSize);
}

WorkingFileWriter::~WorkingFileWriter() {
    if (!m_committed)
        discard();
}

void WorkingFileWriter::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

void WorkingFileWriter::fail() {
    discard();
    throw EFCreateError(m_targetPath);
}

void WorkingFileWriter::flush() {
    if (m_buffer.empty())
        return;
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size()))
        fail();
    m_buffer.clear();
}

void WorkingFileWriter::write(std::string_view bytes) {
    if (m_fd < 0)
        fail();
    if (m_buffer.size() + bytes.size() > kWriteBufferSize) {
        flush();
        if (bytes.size() > kWriteBufferSize) {
            if (!writeAll(m_fd, bytes.data(), bytes.size()))
                fail();
            return;
        }
    }
    m_buffer.append(bytes);
}

void WorkingFileWriter::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

void WorkingFileWriter::commit() {
    if (m_fd < 0)
        fail();
    flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        discard();
        throw EFCreateError(m_targetPath);
    }
    if (::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
        fail();
    m_tempPath.clear();
    m_committed = true;
}
