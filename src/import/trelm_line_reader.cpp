#include "import/trelm_line_reader.h"

#include "import/in_out_error.h"
#include "import/line_text_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
    // for one, so that the window can offer to cancel the wait
    // (waitForData()); reads block again below.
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
    m_isFifo = S_ISFIFO(status.st_mode);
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
        readPastCtrlZ(kept + 1, m_end);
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
        if (!fill()) {
            if (m_cut.line == 0 && m_cut.bytesNotRead > 0) {
                // The Ctrl-Z stands in the last line read when that line
                // ended at it, else in the line after.
                m_cut.line = m_lineCount + (m_lineBroken ? 1 : 0);
            }
            return true;
        }
    }
    return false;
}

namespace {

// Bytes that may follow a Ctrl-Z at the end of a file without anything
// being lost: padding and line breaks.
bool isPadding(char c) {
    return c == ' ' || c == '\t' || c == kCarriageReturn || c == kLineFeed || c == kEndOfFile;
}

} // namespace

void TrelmLineReader::readPastCtrlZ(std::size_t afterInBlock, std::size_t blockEnd) {
    std::uint64_t after = blockEnd - afterInBlock;
    bool content =
        !std::all_of(m_buffer.get() + afterInBlock, m_buffer.get() + blockEnd, isPadding);
    // The rest of the file, through a buffer of its own: the block's bytes
    // before the Ctrl-Z are still to be read.
    std::unique_ptr<char[]> rest =
        std::make_unique<char[]>(std::min<std::size_t>(m_blockSize, 65536));
    const std::size_t restSize = std::min<std::size_t>(m_blockSize, 65536);
    for (;;) {
        ssize_t got;
        do {
            got = ::read(m_fd, rest.get(), restSize);
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            break; // a failed read past the end loses nothing that would be read
        after += static_cast<std::uint64_t>(got);
        content = content || !std::all_of(rest.get(), rest.get() + got, isPadding);
    }
    // bytesNotRead > 0 with line 0 marks a cut whose line atEnd() settles.
    if (content)
        m_cut.bytesNotRead = after;
}

bool TrelmLineReader::waitForData(int milliseconds) {
    if (!m_isFifo)
        return true;
    pollfd wanted{m_fd, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, milliseconds);
    return ready > 0;
}

void TrelmLineReader::sampleInto(void* context, void (*piece)(void*, std::string_view)) const {
    if (m_fileSize == 0)
        return;
    const auto readAt = [this](std::string& bytes, std::uint64_t offset, std::size_t size) {
        bytes.resize(size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(m_fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    };
    std::string bytes;
    if (m_fileSize <= kSampleLimit) {
        readAt(bytes, 0, static_cast<std::size_t>(m_fileSize));
        piece(context, std::string_view(bytes).substr(0, bytes.find(kEndOfFile)));
        return;
    }
    constexpr std::size_t kPiece = kSampleLimit / kSamplePieces;
    const std::uint64_t step = (m_fileSize - kPiece) / (kSamplePieces - 1);
    for (std::size_t i = 0; i < kSamplePieces; ++i) {
        readAt(bytes, i * step, kPiece);
        std::string_view view(bytes);
        const std::size_t stop = view.find(kEndOfFile);
        view = view.substr(0, stop);
        if (i > 0) {
            // From the first line start, to the last line break.
            const std::size_t first = view.find_first_of("\r\n");
            view = first == std::string_view::npos ? std::string_view() : view.substr(first + 1);
        }
        if (stop == std::string_view::npos) {
            const std::size_t last = view.find_last_of("\r\n");
            view = view.substr(0, last == std::string_view::npos ? 0 : last);
        }
        piece(context, view);
        if (stop != std::string_view::npos)
            return; // nothing behind a Ctrl-Z is read
    }
}

const char* TrelmLineReader::findBreak(const char* start, std::size_t size) {
    if (m_breaks == Breaks::CarriageReturn)
        return static_cast<const char*>(std::memchr(start, kCarriageReturn, size));
    // An LF first, then a CR before it: each byte is looked at at most twice.
    const auto* lineFeed = static_cast<const char*>(std::memchr(start, kLineFeed, size));
    const std::size_t before = lineFeed ? static_cast<std::size_t>(lineFeed - start) : size;
    const auto* carriageReturn =
        static_cast<const char*>(std::memchr(start, kCarriageReturn, before));
    const char* found = carriageReturn ? carriageReturn : lineFeed;
    if (m_breaks == Breaks::Unknown && found)
        m_breaks = found == lineFeed ? Breaks::LineFeed : Breaks::CarriageReturn;
    return found;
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
    const char* breakAt = findBreak(start, available);
    m_lineBroken = true;
    if (breakAt) {
        const auto length = static_cast<std::size_t>(breakAt - start);
        m_position += length + 1;
        if (*breakAt == kCarriageReturn)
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
        breakAt = findBreak(start, available);
        const std::size_t part = breakAt ? static_cast<std::size_t>(breakAt - start) : available;
        if (m_line.size() < m_rawKeepLimit)
            m_line.append(start, std::min(part, m_rawKeepLimit - m_line.size()));
        m_lastLineLength += part;
        m_position += part;
        if (breakAt) {
            ++m_position;
            if (*breakAt == kCarriageReturn)
                consumeLineFeed();
            return m_line;
        }
    }
    m_lineBroken = false; // the file ended inside the line
    return m_line;
}
