#pragma once

#include <cstdint>
#include <string>

class SpreadsheetOutputFile;

// Writes an OLE2 compound file (version 3, 512-byte sectors) that holds one
// stream named "Workbook", as an .xls file needs.
//
// File layout (sector s starts at byte 512 * (s + 1); the header is sector -1):
//   header     512 bytes, see headerSector() in the .cpp
//   sectors 0 .. n-1          the Workbook stream, contiguous
//   sector  n                 the directory: Root Entry, "Workbook", 2 empty
//   sectors n+1 .. n+f        the FAT (128 entries a sector)
//   sectors n+f+1 .. n+f+x    DIFAT sectors, when f > 109 (127 FAT sector
//                             numbers and the next DIFAT sector a sector)
// The stream is padded with zero bytes to at least 4096 bytes (the mini
// stream cutoff), so it always lives in normal sectors and the file needs no
// mini stream; the directory gives the padded size.
class XlsCompoundFileWriter {
public:
    static constexpr std::uint32_t kMinStreamSize = 4096;

    // Writes to file.descriptor(), which must be empty and positioned at 0.
    explicit XlsCompoundFileWriter(const SpreadsheetOutputFile& file);

    // Appends bytes to the Workbook stream.
    void write(const char* data, std::size_t size);
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }

    // Bytes of the stream written so far.
    std::uint64_t streamSize() const { return m_streamSize; }

    // Pads the stream, writes the directory, FAT and DIFAT sectors and the
    // header. Throws SpreadsheetError on a write error or a stream of 4 GB or
    // more (the version 3 directory holds 32-bit sizes).
    void finish();

private:
    void flush();
    void writeAt(const std::string& bytes, std::uint64_t offset);

    const SpreadsheetOutputFile& m_file;
    std::string m_buffer;
    std::uint64_t m_streamSize = 0;
    std::uint64_t m_fileOffset = 512; // where m_buffer goes
};
