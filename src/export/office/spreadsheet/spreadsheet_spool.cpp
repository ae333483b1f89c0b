/*
 * Encodes cells as tagged binary records in a byte buffer, hands runs of them to an optional
 * listener, moves the buffer to an anonymous temporary file once it passes the memory limit, and
 * decodes the records back. append() writes each record relative to the previous cell's position,
 * so decode() must replay that position starting from zero. Reader walks the file through a window
 * filled in pread chunks, then switches to the in-memory buffer; a file-only reader stops at a
 * fixed file length. A spill writes the whole buffer, so no record lies partly in the file and
 * partly in memory.
 */
#include "export/office/spreadsheet/spreadsheet_spool.h"

#include "base/temporary_file.h"
#include "export/office/spreadsheet/spreadsheet_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The low two bits of a tag hold the SpreadsheetCellKind value, 0 to 3.
constexpr std::uint8_t kKindMask = 0x03;
constexpr std::uint8_t kNextInRow = 0x04;
// The file is read in 1 MiB chunks, or more when one record needs more.
constexpr std::size_t kReadChunk = 1 << 20;

// Example: 300 becomes 0xAC 0x02, that is the low seven bits 0x2C with the high bit set, then 300
// >> 7 = 2. Values below 128 take one byte, and a uint32 takes at most five.
void putVarint(std::string& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads bytes until one has its high bit clear, and leaves `position` just past that byte.
std::uint32_t getVarint(const char* data, std::size_t& position) {
    std::uint32_t value = 0;
    int shift = 0;
    for (;;) {
        auto byte = static_cast<std::uint8_t>(data[position++]);
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
        shift += 7;
    }
}

// Maps small magnitudes of either sign to small codes (0→0, -1→1, 1→2, -2→3), so a negative
// integer takes a short varint instead of five bytes.
std::uint32_t zigzag(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
}

// ~(value & 1) + 1 equals -(value & 1), so an odd code flips every bit: 3 >> 1 = 1, then 1 ^
// all-ones gives -2.
std::int32_t unzigzag(std::uint32_t value) {
    return static_cast<std::int32_t>((value >> 1) ^ (~(value & 1) + 1));
}

// "Cannot write the workbook's temporary spool file in /tmp: No space left
// on device": the folder is named, since $TMPDIR decides where it is.
[[noreturn]] void throwSpoolError(const char* what, const std::string& directory) {
    const std::string reason = std::strerror(errno);
    throw SpreadsheetError(std::string("Cannot ") + what +
                               " the workbook's temporary spool file in " + directory + ": " +
                               reason,
                           directory, reason);
}

} // namespace

SpreadsheetSpool::~SpreadsheetSpool() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Example: cells (row 1, column 1), (1, 2) and (3, 1) give a full header (rowDelta 1, column 1),
// then a bare tag with bit 2 set, then rowDelta 2 and column 1.
void SpreadsheetSpool::append(const SpreadsheetCellView& cell) {
    std::uint8_t tag = static_cast<std::uint8_t>(cell.kind);
    bool nextInRow = cell.row == m_lastRow && cell.column == m_lastColumn + 1;
    if (nextInRow)
        tag |= kNextInRow;
    m_buffer.push_back(static_cast<char>(tag));
    if (!nextInRow) {
        // The row delta is never negative, because acceptsNext() requires rows that do not
        // decrease.
        putVarint(m_buffer, static_cast<std::uint32_t>(cell.row - m_lastRow));
        putVarint(m_buffer, static_cast<std::uint32_t>(cell.column));
    }
    switch (cell.kind) {
    case SpreadsheetCellKind::Null:
        break;
    case SpreadsheetCellKind::Integer:
        putVarint(m_buffer, zigzag(cell.integer));
        break;
    case SpreadsheetCellKind::Double: {
        char bytes[sizeof(double)];
        std::memcpy(bytes, &cell.number, sizeof bytes);
        m_buffer.append(bytes, sizeof bytes);
        break;
    }
    case SpreadsheetCellKind::String:
        putVarint(m_buffer, static_cast<std::uint32_t>(cell.text.size()));
        m_buffer.append(cell.text);
        break;
    }
    m_lastRow = cell.row;
    m_lastColumn = cell.column;
    ++m_cellCount;
    // The listener is fed once 256 KiB have gathered that it has not yet seen, so it always gets
    // large runs of whole records.
    if (m_listener && m_buffer.size() - m_handedOff >= kBlockSize)
        flushToListener();
    // The check runs after the record is complete, so the buffer can go past the 4 MiB limit by at
    // most one record before it is spilled.
    if (m_buffer.size() > kMemoryLimit)
        spill();
}

void SpreadsheetSpool::flushToListener() {
    // Nothing is handed on without a listener, or when every buffered byte has already been
    // handed.
    if (!m_listener || m_handedOff == m_buffer.size())
        return;
    m_listener(std::string_view(m_buffer).substr(m_handedOff));
    m_handedOff = m_buffer.size();
}

// Moves the buffered records to the end of the temporary file.
void SpreadsheetSpool::spill() {
    // The listener must see the buffered records before the buffer is cleared below, or they would
    // never reach it.
    flushToListener();
    // The file is opened only at the first spill, so a spool that stays small never touches the
    // disk.
    if (m_fd < 0) {
        const std::string directory = m_directory.empty() ? temporaryDirectory() : m_directory;
        m_fd = openAnonymousFile(directory);
        if (m_fd < 0)
            throwSpoolError("create", directory);
    }
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        // Writing at the tracked file size, instead of the current offset, lets readers pread the
        // same descriptor at the same time.
        ssize_t written = ::pwrite(m_fd, data, left, static_cast<off_t>(m_fileSize));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwSpoolError("write", m_directory.empty() ? temporaryDirectory() : m_directory);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        m_fileSize += static_cast<std::uint64_t>(written);
    }
    // After a spill the buffer holds nothing, so the handed-off count starts again from zero.
    m_buffer.clear();
    m_handedOff = 0;
}

void SpreadsheetSpool::readFile(std::uint64_t offset, std::size_t size, char* out) const {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A zero return means the file ended before `size` bytes were read, and that is reported
        // as a read failure too.
        if (got <= 0)
            throwSpoolError("read", m_directory.empty() ? temporaryDirectory() : m_directory);
        done += static_cast<std::size_t>(got);
    }
}

// A spool that never spilled is read straight from its buffer, with no window.
SpreadsheetSpool::Reader::Reader(const SpreadsheetSpool& spool)
    : m_spool(spool)
    , m_fileEnd(spool.m_fileSize)
    , m_inMemory(spool.m_fileSize == 0) {}

SpreadsheetSpool::Reader::Reader(const SpreadsheetSpool& spool, std::uint64_t fileBytes)
    : m_spool(spool)
    , m_fileEnd(fileBytes)
    , m_fileOnly(true) {}

// Makes at least `count` undecoded bytes available when the source still
// holds them. Records never straddle the file and the memory buffer.
bool SpreadsheetSpool::Reader::ensure(std::size_t count) {
    if (m_inMemory)
        return m_position + count <= m_spool.m_buffer.size();
    // Enough undecoded bytes are already in the window.
    if (m_position + count <= m_window.size())
        return true;
    // Only when the window is used up and the file has no more bytes does the reader move to the
    // buffer; a file-only reader ends here.
    if (m_position == m_window.size() && m_fileOffset == m_fileEnd) {
        if (m_fileOnly)
            return false;
        m_inMemory = true;
        m_window.clear();
        m_window.shrink_to_fit();
        m_position = 0;
        return m_position + count <= m_spool.m_buffer.size();
    }
    // Dropping the decoded prefix keeps the window no larger than one chunk plus a partial record.
    m_window.erase(0, m_position);
    m_position = 0;
    std::size_t want = std::max(count, kReadChunk);
    std::uint64_t fileLeft = m_fileEnd - m_fileOffset;
    std::size_t toRead = static_cast<std::size_t>(std::min<std::uint64_t>(want, fileLeft));
    std::size_t old = m_window.size();
    m_window.resize(old + toRead);
    m_spool.readFile(m_fileOffset, toRead, m_window.data() + old);
    m_fileOffset += toRead;
    // A result below `count` means the file ran out, which happens only at its last records.
    return count <= m_window.size();
}

void SpreadsheetSpool::decode(const char* data, std::size_t& position, int& row, int& column,
                              SpreadsheetCellView& cell) {
    std::size_t pos = position;
    auto tag = static_cast<std::uint8_t>(data[pos++]);
    if (tag & kNextInRow) {
        ++column;
    } else {
        row += static_cast<int>(getVarint(data, pos));
        column = static_cast<int>(getVarint(data, pos));
    }
    cell.row = row;
    cell.column = column;
    cell.kind = static_cast<SpreadsheetCellKind>(tag & kKindMask);
    switch (cell.kind) {
    case SpreadsheetCellKind::Null:
        break;
    case SpreadsheetCellKind::Integer:
        cell.integer = unzigzag(getVarint(data, pos));
        break;
    case SpreadsheetCellKind::Double:
        std::memcpy(&cell.number, data + pos, sizeof(double));
        pos += sizeof(double);
        break;
    case SpreadsheetCellKind::String: {
        std::size_t length = getVarint(data, pos);
        cell.text = std::string_view(data + pos, length);
        pos += length;
        break;
    }
    }
    position = pos;
}

bool SpreadsheetSpool::Reader::next(SpreadsheetCellView& cell) {
    // The longest record but a string's: tag, two varints, 8 payload bytes.
    constexpr std::size_t kMaxHead = 1 + 5 + 5 + 8;
    if (!ensure(1))
        return false;
    // The result is ignored: near the end fewer bytes remain, but the record there is still
    // complete.
    ensure(kMaxHead); // a shorter tail is fine: records are complete
    const char* data = m_inMemory ? m_spool.m_buffer.data() : m_window.data();
    auto tag = static_cast<std::uint8_t>(data[m_position]);
    // A string's length is known only after its header, so the header is parsed here once and then
    // decoded again by decode().
    if ((tag & kKindMask) == static_cast<std::uint8_t>(SpreadsheetCellKind::String)) {
        // Make the whole string available before decoding the record.
        std::size_t pos = m_position + 1;
        if (!(tag & kNextInRow)) {
            getVarint(data, pos);
            getVarint(data, pos);
        }
        std::size_t length = getVarint(data, pos);
        ensure(pos - m_position + length); // may move the window
        // ensure() may have erased or grown the window, so the data pointer is taken again.
        data = m_inMemory ? m_spool.m_buffer.data() : m_window.data();
    }
    decode(data, m_position, m_row, m_column, cell);
    return true;
}
