#include "export/office/spreadsheet/xls_compound_file.h"

#include "export/office/spreadsheet/spreadsheet_file.h"
#include "export/office/spreadsheet/xls_bytes.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kEntriesPerFatSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kEntriesPerDifatSector = kEntriesPerFatSector - 1;
constexpr std::size_t kBufferSize = 1 << 20;

// Special sector numbers of the FAT and the directory.
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

std::uint32_t ceilDiv(std::uint64_t value, std::uint64_t divisor) {
    return static_cast<std::uint32_t>((value + divisor - 1) / divisor);
}

// The sizes of the sector chains for a stream of `streamSectors` sectors.
struct SectorPlan {
    std::uint32_t streamSectors;
    std::uint32_t directorySector;
    std::uint32_t firstFatSector;
    std::uint32_t fatSectors;
    std::uint32_t firstDifatSector;
    std::uint32_t difatSectors;
};

SectorPlan planSectors(std::uint32_t streamSectors) {
    std::uint32_t fat = 1;
    std::uint32_t difat = 0;
    for (;;) {
        difat = fat > kHeaderDifatEntries
                    ? ceilDiv(fat - kHeaderDifatEntries, kEntriesPerDifatSector)
                    : 0;
        std::uint32_t needed = ceilDiv(streamSectors + 1 + fat + difat, kEntriesPerFatSector);
        if (needed <= fat)
            break;
        fat = needed;
    }
    return {streamSectors, streamSectors, streamSectors + 1, fat, streamSectors + 1 + fat, difat};
}

std::string fatSectors(const SectorPlan& plan) {
    std::string out;
    std::uint32_t entries = plan.fatSectors * kEntriesPerFatSector;
    out.reserve(entries * 4);
    for (std::uint32_t s = 0; s < entries; ++s) {
        std::uint32_t value = kFreeSect;
        if (s + 1 < plan.streamSectors)
            value = s + 1;
        else if (s + 1 == plan.streamSectors || s == plan.directorySector)
            value = kEndOfChain;
        else if (s >= plan.firstFatSector && s < plan.firstFatSector + plan.fatSectors)
            value = kFatSect;
        else if (s >= plan.firstDifatSector && s < plan.firstDifatSector + plan.difatSectors)
            value = kDifSect;
        putU32(out, value);
    }
    return out;
}

// The FAT sector numbers past the header's 109, 127 to a sector, each sector
// ending with the number of the next DIFAT sector.
std::string difatSectors(const SectorPlan& plan) {
    std::string out;
    std::uint32_t fatIndex = kHeaderDifatEntries;
    for (std::uint32_t d = 0; d < plan.difatSectors; ++d) {
        for (std::uint32_t i = 0; i < kEntriesPerDifatSector; ++i, ++fatIndex)
            putU32(out, fatIndex < plan.fatSectors ? plan.firstFatSector + fatIndex : kFreeSect);
        putU32(out, d + 1 < plan.difatSectors ? plan.firstDifatSector + d + 1 : kEndOfChain);
    }
    return out;
}

// One 128-byte directory entry:
//   0  64  name, UTF-16LE, zero-terminated     64  2  name length in bytes incl. the zero
//   66  1  type (0 unused, 2 stream, 5 root)   67  1  colour (1 black)
//   68  4  left sibling   72  4  right sibling   76  4  child
//   80 16  CLSID   96  4  state bits   100 8  created   108 8  modified
//  116  4  first sector   120  8  stream size
void putDirectoryEntry(std::string& out, const std::string& name, std::uint8_t type,
                       std::uint32_t child, std::uint32_t firstSector, std::uint64_t size) {
    for (char c : name)
        putU16(out, static_cast<std::uint8_t>(c));
    putZeros(out, 64 - name.size() * 2);
    putU16(out, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    putU8(out, type);
    putU8(out, type == 0 ? 0 : 1);
    putU32(out, kNoStream);
    putU32(out, kNoStream);
    putU32(out, child);
    putZeros(out, 16 + 4 + 8 + 8);
    putU32(out, firstSector);
    putU32(out, static_cast<std::uint32_t>(size));
    putU32(out, 0);
}

std::string directorySector(std::uint64_t streamSize) {
    std::string out;
    putDirectoryEntry(out, "Root Entry", 5, 1, kEndOfChain, 0);
    putDirectoryEntry(out, "Workbook", 2, kNoStream, 0, streamSize);
    putDirectoryEntry(out, "", 0, kNoStream, 0, 0);
    putDirectoryEntry(out, "", 0, kNoStream, 0, 0);
    return out;
}

// The 512-byte header:
//   0  8  signature D0 CF 11 E0 A1 B1 1A E1    8 16  CLSID (zero)
//  24  2  minor version 0x003E   26  2  major version 3   28  2  byte order FFFE
//  30  2  sector shift 9   32  2  mini sector shift 6   34  6  reserved
//  40  4  directory sectors (0 in version 3)   44  4  FAT sectors
//  48  4  first directory sector   52  4  transaction signature
//  56  4  mini stream cutoff 4096   60  4  first mini FAT sector (none)
//  64  4  mini FAT sectors   68  4  first DIFAT sector   72  4  DIFAT sectors
//  76 436 the first 109 FAT sector numbers
std::string headerSector(const SectorPlan& plan) {
    std::string out;
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    out.append(reinterpret_cast<const char*>(signature), sizeof signature);
    putZeros(out, 16);
    putU16(out, 0x003E);
    putU16(out, 0x0003);
    putU16(out, 0xFFFE);
    putU16(out, 9);
    putU16(out, 6);
    putZeros(out, 6);
    putU32(out, 0);
    putU32(out, plan.fatSectors);
    putU32(out, plan.directorySector);
    putU32(out, 0);
    putU32(out, XlsCompoundFileWriter::kMinStreamSize);
    putU32(out, kEndOfChain);
    putU32(out, 0);
    putU32(out, plan.difatSectors > 0 ? plan.firstDifatSector : kEndOfChain);
    putU32(out, plan.difatSectors);
    for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
        putU32(out, i < plan.fatSectors ? plan.firstFatSector + i : kFreeSect);
    return out;
}

} // namespace

XlsCompoundFileWriter::XlsCompoundFileWriter(const SpreadsheetOutputFile& file)
    : m_file(file) {
    m_buffer.reserve(kBufferSize);
}

void XlsCompoundFileWriter::write(const char* data, std::size_t size) {
    m_buffer.append(data, size);
    m_streamSize += size;
    if (m_buffer.size() >= kBufferSize)
        flush();
}

void XlsCompoundFileWriter::flush() {
    writeAt(m_buffer, m_fileOffset);
    m_fileOffset += m_buffer.size();
    m_buffer.clear();
}

void XlsCompoundFileWriter::writeAt(const std::string& bytes, std::uint64_t offset) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::pwrite(m_file.descriptor(), data, left, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            m_file.fail("cannot write the workbook", errno);
        data += written;
        left -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void XlsCompoundFileWriter::finish() {
    if (m_streamSize < kMinStreamSize) {
        std::size_t padding = kMinStreamSize - m_streamSize;
        m_buffer.append(padding, '\0');
        m_streamSize += padding;
    }
    if (m_streamSize >= 0xFFFFFFFFULL - kSectorSize)
        m_file.fail("the workbook passes the 4 GB an .xls file holds");
    std::uint32_t streamSectors = ceilDiv(m_streamSize, kSectorSize);
    m_buffer.append(std::size_t(streamSectors) * kSectorSize - m_streamSize, '\0');
    SectorPlan plan = planSectors(streamSectors);
    m_buffer += directorySector(m_streamSize);
    m_buffer += fatSectors(plan);
    m_buffer += difatSectors(plan);
    flush();
    writeAt(headerSector(plan), 0);
}
