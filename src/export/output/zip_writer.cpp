/*
 * Builds a ZIP archive by sending every byte through writeBytes, which advances m_offset and
 * buffers up to a 1 MiB block until flush hands it to write(2). Each entry writes a local header,
 * then its deflated data, and leaves an Entry in m_entries. A streamed entry's data comes from a
 * DeflatePipeline through FileSink, and endEntry rewrites that entry's header in place with pwrite
 * once its sizes are known. finish turns m_entries into the central directory, adds the ZIP64 end
 * records when counts or offsets overflow, and flushes.
 */
#include "export/output/zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace {

// Signatures of the local header, central header, end record, ZIP64 end record and ZIP64 locator,
// in that order.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// The Open Packaging growth hint: room a reader skips, kept for a ZIP64
// extra field that a streamed entry may turn out to need.
constexpr std::uint16_t kGrowthHintId = 0xA220;
// The growth hint's own signature opens its data. A zero padding value and zero bytes follow it,
// up to kReservedExtraData.
constexpr std::uint16_t kGrowthHintSignature = 0xA028;
// With this size a growth hint takes exactly the 4 + 16 bytes of a local ZIP64 field with both
// sizes, so patchLocalHeader can swap one for the other without moving the data behind it.
constexpr std::uint16_t kReservedExtraData = 16; // two 8-byte sizes
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodDeflate = 8;
// MS-DOS date: years since 1980 in bits 9-15, month in bits 5-8, day in bits 0-4; here year 0,
// month 1, day 1.
constexpr std::uint16_t kDosDate19800101 = (0 << 9) | (1 << 5) | 1;
// The 32-bit size and offset fields hold this marker when the real value lives in a ZIP64 field.
constexpr std::uint32_t kSizeInZip64 = 0xFFFFFFFFu;
// writeBytes flushes once the buffer would pass this size; a single write of at least this size
// skips the buffer.
constexpr std::size_t kWriteBlock = 1 << 20;

// Little-endian, as every ZIP field is.
void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The UTF-8 name flag is set only when some byte of the name is above 0x7F; an ASCII-only name
// gets no flag.
std::uint16_t nameFlags(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }) ? kFlagUtf8
                                                                                         : 0;
}

} // namespace

EZipWriteError::EZipWriteError(const std::string& fileName, int errorNumber)
    : EOutputError(writeMessage(fileName, errorNumber), fileName, reasonOf(errorNumber))
    , m_errorNumber(errorNumber) {}

// The archive as the sink of a streamed entry's pipeline.
class ZipWriter::FileSink : public OutputSink {
public:
    explicit FileSink(ZipWriter& writer)
        : m_writer(writer) {}
    // Compressed bytes from the pipeline go through writeBytes, so they advance m_offset and
    // follow the entry's local header directly.
    void write(const char* data, std::size_t size) override { m_writer.writeBytes(data, size); }

private:
    ZipWriter& m_writer;
};

ZipWriter::ZipWriter(int fd, std::string fileName)
    : ZipWriter(fd, std::move(fileName), Options{}) {}

ZipWriter::ZipWriter(int fd, std::string fileName, Options options)
    : m_fd(fd)
    , m_fileName(std::move(fileName))
    , m_options(options)
    , m_sink(std::make_unique<FileSink>(*this)) {}

ZipWriter::~ZipWriter() = default;

// m_offset grows before the bytes reach the file, so it marks the archive's logical end. With 900
// KiB buffered, a 200 KiB write flushes the 900 KiB and then buffers the 200 KiB. A 2 MiB write
// flushes the buffer and then goes out on its own.
void ZipWriter::writeBytes(const char* data, std::size_t size) {
    m_offset += size;
    if (m_buffer.size() + size > kWriteBlock) {
        flush();
        if (size >= kWriteBlock) {
            m_buffer.assign(data, size);
            flush();
            return;
        }
    }
    m_buffer.append(data, size);
}

void ZipWriter::flush() {
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        // Retries a write that a signal interrupted; after a partial write the loop goes on from
        // where it stopped.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw EZipWriteError(m_fileName, errno);
        // A write that accepts nothing is reported as a full disk instead of looping forever.
        if (written == 0)
            throw EZipWriteError(m_fileName, ENOSPC);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    m_buffer.clear();
}

// The local header. With sizes that need ZIP64 (or room reserved for them)
// the sizes go to a ZIP64 extra field (or a growth hint of its size).
void ZipWriter::writeLocalHeader(const Entry& entry, bool reserveZip64) {
    // Sizes past the threshold, known from a finished stream or from spools, go into both 32-bit
    // fields as the marker. Their full values go into the ZIP64 extra field.
    const bool zip64 = needsZip64(entry.rawSize) || needsZip64(entry.compressedSize);
    std::string header;
    put32(header, kLocalHeaderSignature);
    put16(header, zip64 ? kVersionZip64 : kVersionDeflate);
    put16(header, nameFlags(entry.name));
    put16(header, kMethodDeflate);
    put16(header, 0); // time 00:00
    put16(header, kDosDate19800101);
    put32(header, entry.crc);
    put32(header, zip64 ? kSizeInZip64 : static_cast<std::uint32_t>(entry.compressedSize));
    put32(header, zip64 ? kSizeInZip64 : static_cast<std::uint32_t>(entry.rawSize));
    put16(header, static_cast<std::uint16_t>(entry.name.size()));
    // The extra length is 20 whether a ZIP64 field or a growth hint follows. So for the same name,
    // the reserved header and its patched form have the same size.
    put16(header, zip64 || reserveZip64 ? 4 + kReservedExtraData : 0);
    header += entry.name;
    if (zip64) {
        put16(header, kZip64ExtraId);
        put16(header, kReservedExtraData);
        put64(header, entry.rawSize);
        put64(header, entry.compressedSize);
    } else if (reserveZip64) {
        put16(header, kGrowthHintId);
        put16(header, kReservedExtraData);
        put16(header, kGrowthHintSignature);
        put16(header, 0); // the padding value
        header.append(kReservedExtraData - 4, '\0');
    }
    writeBytes(header);
}

// Flushing first empties the buffer, so it then holds only the regenerated header. m_offset is
// pointed at the header while writeLocalHeader's writeBytes runs, then set back to the end,
// because the rewrite overwrites bytes and adds none.
void ZipWriter::patchLocalHeader(const Entry& entry) {
    flush();
    const std::uint64_t end = m_offset;
    m_offset = entry.offset;
    writeLocalHeader(entry, true);
    m_offset = end;
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    auto at = static_cast<off_t>(entry.offset);
    while (left > 0) {
        // pwrite leaves the descriptor's position at the archive end, where later write calls go
        // on.
        const ssize_t written = ::pwrite(m_fd, data, left, at);
        if (written < 0 && errno == EINTR)
            continue;
        // As in flush, a write that accepts nothing counts as a full disk.
        if (written <= 0)
            throw EZipWriteError(m_fileName, written < 0 ? errno : ENOSPC);
        data += written;
        left -= static_cast<std::size_t>(written);
        at += written;
    }
    m_buffer.clear();
}

// A small entry is compressed whole on the caller's thread (0 workers) into a spool and finished
// as the last piece. It is then stored like a one-piece precompressed entry.
void ZipWriter::addEntry(std::string_view name, std::string_view content) {
    DeflatedSpool deflated;
    DeflatePipeline pipeline(deflated, 0, m_options.level);
    pipeline.write(content);
    pipeline.finish(true);
    deflated.crc = pipeline.crc();
    deflated.rawSize = pipeline.rawSize();
    addDeflatedEntry(name, {&deflated});
}

// The header goes out with CRC and sizes 0 and with room reserved for ZIP64, since the final sizes
// are unknown until endEntry. The entry's offset is the current end.
void ZipWriter::beginEntry(std::string_view name) {
    m_open = Entry{};
    m_open.name = std::string(name);
    m_open.offset = m_offset;
    m_open.crc = 0;
    writeLocalHeader(m_open, true);
    // The pipeline writes into FileSink, so compressed data streams straight into the archive
    // behind the header.
    m_stream = std::make_unique<DeflatePipeline>(*m_sink, m_options.workers, m_options.level);
}

void ZipWriter::write(const char* data, std::size_t size) {
    m_stream->write(data, size);
}

// REQUIRES a prior beginEntry, since m_stream is dereferenced. Finishing the stream writes the
// last compressed bytes before the header is patched and the entry is recorded.
void ZipWriter::endEntry() {
    m_stream->finish(true);
    m_open.crc = m_stream->crc();
    m_open.rawSize = m_stream->rawSize();
    m_open.compressedSize = m_stream->compressedSize();
    m_stream.reset();
    patchLocalHeader(m_open);
    m_entries.push_back(std::move(m_open));
}

void ZipWriter::addDeflatedEntry(std::string_view name,
                                 std::initializer_list<const DeflatedSpool*> pieces) {
    Entry entry;
    entry.name = std::string(name);
    entry.offset = m_offset;
    // Starts from zlib's initial CRC. crc32_combine then appends each piece's CRC using that
    // piece's raw length, so the result is the CRC of all pieces' raw data joined in order.
    entry.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    for (const DeflatedSpool* piece : pieces) {
        entry.crc = static_cast<std::uint32_t>(
            crc32_combine(entry.crc, piece->crc, static_cast<z_off_t>(piece->rawSize)));
        entry.rawSize += piece->rawSize;
        entry.compressedSize += piece->size();
    }
    // Every size is known before the header is written, so no room is reserved and nothing is
    // patched later.
    writeLocalHeader(entry, false);
    for (const DeflatedSpool* piece : pieces)
        piece->forEachPiece([this](const char* data, std::size_t size) { writeBytes(data, size); });
    m_entries.push_back(std::move(entry));
}

void ZipWriter::finish() {
    const std::uint64_t directoryOffset = m_offset;
    std::string record;
    for (const Entry& entry : m_entries) {
        record.clear();
        // The central ZIP64 field holds only the values that overflow, in the order raw size,
        // compressed size, offset. Under the default threshold, an entry of 5 GB raw and 3 GB
        // compressed at offset 1 MB gets extra = 8 and an extra length of 12.
        const bool rawBig = needsZip64(entry.rawSize);
        const bool compressedBig = needsZip64(entry.compressedSize);
        const bool offsetBig = needsZip64(entry.offset);
        const std::uint16_t extra =
            static_cast<std::uint16_t>(8 * (rawBig + compressedBig + offsetBig));
        const bool zip64 = extra > 0;
        put32(record, kCentralHeaderSignature);
        put16(record, zip64 ? kVersionZip64 : kVersionDeflate); // made by: MS-DOS
        put16(record, zip64 ? kVersionZip64 : kVersionDeflate);
        put16(record, nameFlags(entry.name));
        put16(record, kMethodDeflate);
        put16(record, 0);
        put16(record, kDosDate19800101);
        put32(record, entry.crc);
        put32(record,
              compressedBig ? kSizeInZip64 : static_cast<std::uint32_t>(entry.compressedSize));
        put32(record, rawBig ? kSizeInZip64 : static_cast<std::uint32_t>(entry.rawSize));
        put16(record, static_cast<std::uint16_t>(entry.name.size()));
        put16(record, zip64 ? static_cast<std::uint16_t>(4 + extra) : 0);
        put16(record, 0); // comment
        put16(record, 0); // disk
        put16(record, 0); // internal attributes
        put32(record, 0); // external attributes
        put32(record, offsetBig ? kSizeInZip64 : static_cast<std::uint32_t>(entry.offset));
        record += entry.name;
        if (zip64) {
            put16(record, kZip64ExtraId);
            put16(record, extra);
            if (rawBig)
                put64(record, entry.rawSize);
            if (compressedBig)
                put64(record, entry.compressedSize);
            if (offsetBig)
                put64(record, entry.offset);
        }
        writeBytes(record);
    }
    // The directory's offset and size come from m_offset, which counts buffered bytes, so
    // measuring them needs no flush.
    const std::uint64_t directorySize = m_offset - directoryOffset;
    const std::uint64_t count = m_entries.size();
    // With the default zip64EntryCount of 0xFFFF, 65,536 entries is the first count that needs the
    // ZIP64 end record.
    const bool zip64End = count > m_options.zip64EntryCount || needsZip64(directoryOffset) ||
                          needsZip64(directorySize);
    record.clear();
    if (zip64End) {
        // The locator points at the ZIP64 end record. That record starts at the current end
        // because it is still being built in memory.
        const std::uint64_t endOffset = m_offset;
        put32(record, kZip64EndSignature);
        put64(record, 44); // the record's size after this field
        put16(record, kVersionZip64);
        put16(record, kVersionZip64);
        put32(record, 0);
        put32(record, 0);
        put64(record, count);
        put64(record, count);
        put64(record, directorySize);
        put64(record, directoryOffset);
        put32(record, kZip64LocatorSignature);
        put32(record, 0);
        put64(record, endOffset);
        // The locator's total disk count; the archive is one file.
        put32(record, 1);
    }
    put32(record, kEndSignature);
    put16(record, 0);
    put16(record, 0);
    // Under ZIP64, every count, size and offset of the classic end record is the all-ones marker,
    // which sends readers to the ZIP64 record.
    const auto count16 = zip64End ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(count);
    put16(record, count16);
    put16(record, count16);
    put32(record, zip64End ? kSizeInZip64 : static_cast<std::uint32_t>(directorySize));
    put32(record, zip64End ? kSizeInZip64 : static_cast<std::uint32_t>(directoryOffset));
    put16(record, 0);
    writeBytes(record);
    // Until this flush, the tail of the directory may still sit in m_buffer.
    flush();
}
