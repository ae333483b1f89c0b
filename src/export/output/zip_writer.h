#pragma once

#include "export/output/deflate_pipeline.h"
#include "export/output/output_error.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A write of a ZIP archive that failed; errorNumber() is the errno of the
// system's reason (the message is "Cannot write file %s: %r" like the
// other output errors').
class EZipWriteError : public EOutputError {
public:
    EZipWriteError(const std::string& fileName, int errorNumber);
    int errorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

// Writes a ZIP archive (PKWARE APPNOTE) onto an open file descriptor of a
// regular file, from its start. Every entry is deflated (method 8), named in
// UTF-8, dated 1980-01-01 00:00 (the archive carries no time of its own).
//
// Entries:
//   addEntry          a small entry held in memory, compressed at once
//   beginEntry/write/endEntry
//                     one streamed entry at a time, compressed by a
//                     DeflatePipeline on worker threads while the caller
//                     generates the next bytes; its local header is
//                     written first with sizes 0 and patched (pwrite) once
//                     the entry ends
//   addDeflatedEntry  an entry made of deflated pieces compressed earlier
//                     (DeflatedSpool), in the order given: all but the last
//                     ended with finish(false), the last with finish(true).
//                     So a head compressed late may precede a body
//                     compressed while its data arrived.
// finish() writes the central directory; the archive is complete only then.
//
// ZIP64: an entry whose sizes or local-header offset reach the threshold
// (0xFFFFFFFF, injectable for tests) gets the ZIP64 extra field in the
// central directory and, when its sizes do, in its local header: a streamed
// entry reserves the room for it there as an Open Packaging growth hint
// (extra field 0xA220), which readers skip. The archive gets the ZIP64
// end-of-central-directory record and locator when it holds more than
// 65,535 entries or its directory lies past the threshold.
//
// Errors: a failed write throws EZipWriteError naming `fileName` and the
// system's reason; errors of the pipelines (EOutputError) pass through.
// The archive is then unusable. Single producer thread.
class ZipWriter {
public:
    struct Options {
        std::uint64_t zip64Threshold = 0xFFFFFFFFu;
        std::uint32_t zip64EntryCount = 0xFFFFu;
        // Threads that compress a streamed entry (0: the caller's).
        int workers = 1;
        int level = DeflatePipeline::kDefaultLevel;
    };

    // `fileName` names the file in error messages. The descriptor stays the
    // caller's; it must be open for writing and positioned at 0.
    ZipWriter(int fd, std::string fileName);
    ZipWriter(int fd, std::string fileName, Options options);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addEntry(std::string_view name, std::string_view content);

    void beginEntry(std::string_view name);
    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void endEntry();

    void addDeflatedEntry(std::string_view name,
                          std::initializer_list<const DeflatedSpool*> pieces);

    // Writes the central directory and the end records. REQUIRES: no
    // streamed entry open.
    void finish();

    std::uint64_t bytesWritten() const { return m_offset; }

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t rawSize = 0;
        std::uint64_t offset = 0; // of the local header
    };

    class FileSink;

    void writeLocalHeader(const Entry& entry, bool reserveZip64);
    void patchLocalHeader(const Entry& entry);
    void writeBytes(const char* data, std::size_t size);
    void writeBytes(std::string_view bytes) { writeBytes(bytes.data(), bytes.size()); }
    void flush();
    bool needsZip64(std::uint64_t value) const { return value >= m_options.zip64Threshold; }

    int m_fd;
    std::string m_fileName;
    Options m_options;
    std::uint64_t m_offset = 0; // bytes of the archive so far (written or buffered)
    std::string m_buffer;       // not yet written
    std::vector<Entry> m_entries;
    std::unique_ptr<FileSink> m_sink;          // the file as a pipeline's sink
    std::unique_ptr<DeflatePipeline> m_stream; // the streamed entry, if one is open
    Entry m_open;
};
