#include "import/trelm_line_reader.h"

#include "import/in_out_error.h"
#include "import/line_text_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26; // Ctrl-Z

// The first `keep` characters, at most, of a line `length` long.
std::size_t keptLength(std::uint64_t length, std::size_t keep) {
    return length < keep ? static_cast<std::size_t>(length) : keep;
}

} // namespace

TrelmLineReader::TrelmLineReader(const std::string& fileName, std::size_t keepLimit,
                                 std::size_t blockSize)
    : m_keepLimit(keepLimit)
    , m_rawKeepLimit(keepLimit)
    , m_blockSize(std::max<std::size_t>(blockSize, 1)) {
    // O_NONBLOCK keeps the open of a FIFO that has no writer from waiting
    // for one; reads block again below, so a FIFO with a writer (a process
    // substitution) streams as usual and one without reads as empty.
    do {
        m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        throw fileOpenError(errno);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);

    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(m_fd);
        m_fd = -1;
        throw fileOpenError(error);
    }
    if (S_ISREG(status.st_mode) && status.st_size > 0)
        m_fileSize = static_cast<std::uint64_t>(status.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    m_buffer = std::make_unique<char[]>(m_blockSize);
    m_line.reserve(std::min<std::size_t>(m_keepLimit, 4096));
}

TrelmLineReader::~TrelmLineReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TrelmLineReader::fill() {
    if (m_endOfFile)
        return false;
    m_position = m_end = 0;

    ssize_t got;
    do {
        got = ::read(m_fd, m_buffer.get(), m_blockSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw fileOpenError(errno);
    if (got == 0) {
        m_endOfFile = true;
        m_pendingLineFeed = false;
        return false;
    }

    m_end = static_cast<std::size_t>(got);
    m_bytesRead += m_end;
    if (const void* stop = std::memchr(m_buffer.get(), kEndOfFile, m_end)) {
        const auto kept = static_cast<std::size_t>(static_cast<const char*>(stop) - m_buffer.get());
        m_bytesRead -= m_end - kept;
        m_end = kept;
        m_endOfFile = true;
    }
    if (m_pendingLineFeed) {
        m_pendingLineFeed = false;
        if (m_end > 0 && m_buffer[0] == kLineFeed)
            m_position = 1;
    }
    return true;
}

void TrelmLineReader::consumeLineFeed() {
    if (m_position < m_end) {
        if (m_buffer[m_position] == kLineFeed)
            ++m_position;
    } else {
        m_pendingLineFeed = true;
    }
}

bool TrelmLineReader::atEnd() {
    while (m_position == m_end) {
        if (!fill())
            return true;
    }
    return false;
}

void TrelmLineReader::setTextConverter(LineTextConverter* converter) {
    m_converter = converter;
    m_rawKeepLimit = converter ? converter->rawKeepLimit(m_keepLimit) : m_keepLimit;
}

std::string_view TrelmLineReader::readLine() {
    const std::uint64_t linesBefore = m_lineCount;
    const std::string_view raw = readRawLine();
    if (!m_converter || m_lineCount == linesBefore)
        return raw; // no conversion, or no line left
    // The bytes behind the line in the buffer serve the recognition.
    const std::string_view ahead(m_buffer.get() + m_position, m_end - m_position);
    return m_converter->convert(raw, ahead, m_keepLimit);
}

std::string_view TrelmLineReader::readRawLine() {
    if (atEnd())
        return {};
    ++m_lineCount;

    // Common case: the whole line lies in the buffer.
    const char* start = m_buffer.get() + m_position;
    std::size_t available = m_end - m_position;
    const void* breakAt = std::memchr(start, kCarriageReturn, available);
    if (breakAt) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(breakAt) - start);
        m_position += length + 1;
        consumeLineFeed();
        m_lastLineLength = length;
        return {start, keptLength(length, m_rawKeepLimit)};
    }

    // The line runs past this block: keep its head, let the rest stream past.
    m_lastLineLength = available;
    m_line.assign(start, keptLength(available, m_rawKeepLimit));
    m_position = m_end;
    while (fill()) {
        start = m_buffer.get() + m_position;
        available = m_end - m_position;
        breakAt = std::memchr(start, kCarriageReturn, available);
        const std::size_t part =
            breakAt ? static_cast<std::size_t>(static_cast<const char*>(breakAt) - start)
                    : available;
        if (m_line.size() < m_rawKeepLimit)
            m_line.append(start, std::min(part, m_rawKeepLimit - m_line.size()));
        m_lastLineLength += part;
        m_position += part;
        if (breakAt) {
            ++m_position;
            consumeLineFeed();
            break;
        }
    }
    return m_line;
}
