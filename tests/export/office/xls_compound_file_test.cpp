/*
 * Tests the compound file writer by parsing its output independently. The content is written in
 * uneven pieces through XlsCompoundFileWriter. parse then checks the header, gathers the FAT
 * sector numbers from the header and the DIFAT chain, and assembles the FAT. It follows the first
 * directory child's sector chain to rebuild the stream. The sizes sit on the boundaries that
 * matter: the 4096-byte cutoff, one versus two FAT sectors, and the last stream whose FAT fits the
 * 109 header slots versus the first that needs DIFAT sectors.
 */
#include "export/office/spreadsheet/spreadsheet_file.h"
#include "export/office/spreadsheet/xls_compound_file.h"
#include "spreadsheet_test_support.h"

#include <cstring>
#include <gtest/gtest.h>

// Reads the compound file back by its header, DIFAT, FAT and directory, the
// way a reader finds the Workbook stream, for streams of many sizes.

namespace {

// Copies 4 bytes at the offset in host byte order; memcpy avoids an unaligned read.
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint16_t u16(const std::string& bytes, std::size_t at) {
    std::uint16_t value;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The 512-byte header comes first, so sector 0 starts at byte 512 and sector 3 at 512 + 3 * 512 =
// 2048.
std::size_t sectorOffset(std::uint32_t sector) {
    return 512 + std::size_t(sector) * 512;
}

// fatSectors and difatSectors are the header's counts at offsets 44 and 72, not counts taken from
// the chains.
struct ParsedFile {
    std::string streamName;
    std::string stream;
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
};

// The FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
std::vector<std::uint32_t> fatSectorList(const std::string& file) {
    std::vector<std::uint32_t> list;
    std::uint32_t count = u32(file, 44);
    for (std::uint32_t i = 0; i < 109 && list.size() < count; ++i)
        list.push_back(u32(file, 76 + 4 * i));
    // Offset 68 holds the first DIFAT sector. Each DIFAT sector lists 127 FAT sector numbers, and
    // its last 4 bytes (offset 508) name the next one. For example, a count of 110 takes 109
    // numbers from the header and 1 from the first DIFAT sector.
    std::uint32_t difat = u32(file, 68);
    while (list.size() < count) {
        // A chain that ends while FAT sectors are still missing is reported as a failure.
        EXPECT_NE(difat, 0xFFFFFFFEu);
        for (int i = 0; i < 127 && list.size() < count; ++i)
            list.push_back(u32(file, sectorOffset(difat) + 4 * i));
        difat = u32(file, sectorOffset(difat) + 508);
    }
    return list;
}

ParsedFile parse(const std::string& file) {
    ParsedFile parsed;
    EXPECT_EQ(file.substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    EXPECT_EQ(u16(file, 26), 3);     // major version
    EXPECT_EQ(u16(file, 30), 9);     // 512-byte sectors
    EXPECT_EQ(u32(file, 56), 4096u); // mini stream cutoff
    // Everything after the header must be whole sectors.
    EXPECT_EQ((file.size() - 512) % 512, 0u);
    parsed.fatSectors = u32(file, 44);
    parsed.difatSectors = u32(file, 72);
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> fatSectors = fatSectorList(file);
    // Each FAT sector holds 128 four-byte entries, so fat[k] is the sector that follows sector k.
    for (std::uint32_t sector : fatSectors)
        for (int i = 0; i < 128; ++i)
            fat.push_back(u32(file, sectorOffset(sector) + 4 * i));
    for (std::uint32_t sector : fatSectors)
        EXPECT_EQ(fat.at(sector), 0xFFFFFFFDu) << "FAT sector not marked FATSECT";
    // Offset 48 holds the directory's first sector. Entries are 128 bytes each, and entry 0 is the
    // root.
    std::size_t directory = sectorOffset(u32(file, 48));
    EXPECT_EQ(file[directory + 66], 5); // Root Entry
    // The root's child at offset 76 is taken to be the only stream.
    std::uint32_t child = u32(file, directory + 76);
    std::size_t entry = directory + 128 * child;
    EXPECT_EQ(file[entry + 66], 2); // a stream
    // The name length at offset 64 counts UTF-16 bytes including the closing null, so "Workbook"
    // has 18, giving 18 / 2 - 1 = 8 characters. Only the low byte of each unit is kept.
    for (int i = 0; i < u16(file, entry + 64) / 2 - 1; ++i)
        parsed.streamName.push_back(file[entry + 2 * i]);
    std::uint32_t size = u32(file, entry + 120);
    std::uint32_t sector = u32(file, entry + 116);
    // Whole sectors are appended and then trimmed to the size. The size check below catches a
    // chain that ends too early.
    while (sector != 0xFFFFFFFE && parsed.stream.size() < size) {
        parsed.stream += file.substr(sectorOffset(sector), 512);
        sector = fat.at(sector);
    }
    parsed.stream.resize(std::min<std::size_t>(parsed.stream.size(), size));
    EXPECT_EQ(parsed.stream.size(), size);
    return parsed;
}

// difat says whether the header should report any DIFAT sectors.
struct StreamCase {
    const char* name;
    std::size_t size;
    bool difat;
};

class XlsCompoundFile : public testing::TestWithParam<StreamCase> {};

TEST_P(XlsCompoundFile, StreamReadsBackThroughFatAndDirectory) {
    TempDir dir;
    std::string content(GetParam().size, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 131 + i / 512) & 0xFF);
    {
        // The inner scope ends the writer and the file before the file is read back.
        SpreadsheetOutputFile file(dir.file("c.xls"));
        XlsCompoundFileWriter writer(file);
        // Uneven pieces, so that buffering boundaries fall anywhere.
        for (std::size_t at = 0; at < content.size(); at += 70001)
            writer.write(content.data() + at, std::min<std::size_t>(70001, content.size() - at));
        writer.finish();
        file.commit();
    }
    ParsedFile parsed = parse(readFile(dir.file("c.xls")));
    EXPECT_EQ(parsed.streamName, "Workbook");
    std::string expected = content;
    // A stream shorter than the cutoff comes back zero-padded to 4096 bytes through the regular
    // FAT.
    if (expected.size() < 4096)
        expected.resize(4096, '\0');
    EXPECT_TRUE(parsed.stream == expected);
    EXPECT_EQ(parsed.difatSectors > 0, GetParam().difat);
}

// Stream sectors plus FAT sectors plus one directory sector fill the FAT exactly. For
// OneFatSectorFull that is 126 + 1 + 1 = 128. For LastWithoutDifat it is 13842 + 109 + 1 = 109 *
// 128. One more byte needs a 110th FAT sector and therefore DIFAT.
INSTANTIATE_TEST_SUITE_P(
    Sizes, XlsCompoundFile,
    testing::Values(StreamCase{"Empty", 0, false}, StreamCase{"Small", 1000, false},
                    StreamCase{"ExactlyCutoff", 4096, false}, StreamCase{"PastCutoff", 4097, false},
                    StreamCase{"OneFatSectorFull", 127 * 512 - 512, false},
                    StreamCase{"TwoFatSectors", 127 * 512, false},
                    StreamCase{"LastWithoutDifat", (109 * 128 - 110) * 512, false},
                    StreamCase{"FirstWithDifat", (109 * 128 - 110) * 512 + 1, true},
                    StreamCase{"SeveralDifatSectors", 20 << 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
