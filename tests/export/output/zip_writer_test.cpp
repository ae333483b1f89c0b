#include "export/output/deflate_pipeline.h"
#include "export/output/zip_writer.h"
#include "support/command.h"
#include "xml/xml_test_support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <zlib.h>

// Archives of the ZIP writer read back by Python's zipfile and unzip -t.

namespace {

using testsupport::CommandResult;
using testsupport::runShell;
using testsupport::shellQuote;
using xmltest::TempDir;

// What an entry must read back as.
struct Expected {
    std::string name;
    std::string content;
};

std::string crcHex(const std::string& bytes) {
    char text[16];
    std::snprintf(
        text, sizeof text, "%08lx",
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    return text;
}

// Sheet-like text that compresses in more than one chunk: rows differ.
std::string rowsText(std::size_t bytes, unsigned seed) {
    std::string text;
    unsigned state = seed;
    for (int row = 1; text.size() < bytes; ++row) {
        state = state * 1103515245u + 12345u;
        text += "<row r=\"" + std::to_string(row) + "\"><c><v>" + std::to_string(state % 100000) +
                "</v></c><c t=\"inlineStr\"><is><t>Artikel " + std::to_string(state >> 7) +
                "</t></is></c></row>";
    }
    text.resize(bytes);
    return text;
}

std::string readBack(const std::string& path) {
    return runShell("/usr/bin/python3 " TRELM_SOURCE_DIR "/tests/export/output/zip_read.py " +
                    shellQuote(path) + " 2>&1")
        .output;
}

std::string expectedListing(const std::vector<Expected>& entries, bool zip64) {
    std::string out;
    for (const Expected& entry : entries)
        out += "entry " + entry.name + " " + std::to_string(entry.content.size()) + " " +
               crcHex(entry.content) + (zip64 ? " zip64\n" : " -\n");
    return out + "entries " + std::to_string(entries.size()) + "\n";
}

// Checks the archive with unzip -t where it is installed.
void expectUnzipAccepts(const std::string& path) {
    if (runShell("command -v unzip").output.empty())
        return;
    const CommandResult unzip = runShell("unzip -t " + shellQuote(path) + " 2>&1");
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
}

int createFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Writes every kind of entry with the given options; returns what each must
// read back as.
std::vector<Expected> writeMixedArchive(const std::string& path, ZipWriter::Options options) {
    std::vector<Expected> entries;
    const int fd = createFile(path);
    EXPECT_GE(fd, 0);
    ZipWriter zip(fd, path, options);

    entries.push_back({"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"});
    zip.addEntry(entries.back().name, entries.back().content);

    entries.push_back({"empty.txt", ""});
    zip.addEntry(entries.back().name, entries.back().content);

    entries.push_back({"streamed/empty.xml", ""});
    zip.beginEntry(entries.back().name);
    zip.endEntry();

    // Several chunks, written in pieces of odd sizes.
    entries.push_back({"streamed/large.xml", rowsText(3 * DeflatePipeline::kChunkSize + 12345, 7)});
    zip.beginEntry(entries.back().name);
    const std::string& large = entries.back().content;
    for (std::size_t at = 0; at < large.size(); at += 77777)
        zip.write(std::string_view(large).substr(at, 77777));
    zip.endEntry();

    // A head compressed after the body it precedes, and a tail.
    DeflatedSpool body;
    const std::string bodyText = rowsText(2 * DeflatePipeline::kChunkSize + 999, 11);
    {
        DeflatePipeline pipeline(body, 1);
        pipeline.write(bodyText);
        pipeline.finish(false);
        body.crc = pipeline.crc();
        body.rawSize = pipeline.rawSize();
    }
    DeflatedSpool head;
    DeflatedSpool tail;
    for (auto [spool, text, final] :
         {std::tuple{&head, "<head>", false}, std::tuple{&tail, "</tail>", true}}) {
        DeflatePipeline pipeline(*spool, 0);
        pipeline.write(text);
        pipeline.finish(final);
        spool->crc = pipeline.crc();
        spool->rawSize = pipeline.rawSize();
    }
    entries.push_back({"xl/worksheets/sheet1.xml", "<head>" + bodyText + "</tail>"});
    zip.addDeflatedEntry(entries.back().name, {&head, &body, &tail});

    entries.push_back({"n\xC3\xA4me.txt", "a name outside ASCII"});
    zip.addEntry(entries.back().name, entries.back().content);
    zip.finish();
    ::close(fd);
    return entries;
}

struct ArchiveCase {
    const char* name;
    int workers;
    bool zip64;
};

class ZipWriterReadBack : public testing::TestWithParam<ArchiveCase> {};

TEST_P(ZipWriterReadBack, EveryEntryReadsBackWhole) {
    TempDir dir;
    const std::string path = dir.file("a.zip");
    ZipWriter::Options options;
    options.workers = GetParam().workers;
    if (GetParam().zip64) {
        // Every size, offset and the entry count count as too large for
        // the classic fields: the ZIP64 fields are used without 4 GiB.
        options.zip64Threshold = 0;
        options.zip64EntryCount = 2;
    }
    const std::vector<Expected> entries = writeMixedArchive(path, options);
    EXPECT_EQ(readBack(path), expectedListing(entries, GetParam().zip64));
    expectUnzipAccepts(path);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipWriterReadBack,
                         testing::Values(ArchiveCase{"OnTheCallersThread", 0, false},
                                         ArchiveCase{"OneWorker", 1, false},
                                         ArchiveCase{"ThreeWorkers", 3, false},
                                         ArchiveCase{"Zip64Forced", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZipWriter, SizesPastTheThresholdOnlyGetZip64Fields) {
    TempDir dir;
    const std::string path = dir.file("b.zip");
    ZipWriter::Options options;
    options.zip64Threshold = 5000;
    const int fd = createFile(path);
    ASSERT_GE(fd, 0);
    const std::string small = "small";
    const std::string big = rowsText(DeflatePipeline::kChunkSize + 5, 3);
    {
        ZipWriter zip(fd, path, options);
        zip.addEntry("small.txt", small);
        zip.beginEntry("big.xml"); // its local header was written before its size was known
        zip.write(big);
        zip.endEntry();
        zip.addEntry("after.txt", small); // lies past the threshold: a ZIP64 offset
        zip.finish();
    }
    ::close(fd);
    EXPECT_EQ(readBack(path), "entry small.txt 5 " + crcHex(small) + " -\n" + "entry big.xml " +
                                  std::to_string(big.size()) + " " + crcHex(big) + " zip64\n" +
                                  "entry after.txt 5 " + crcHex(small) + " zip64\n" +
                                  "entries 3\n");
    expectUnzipAccepts(path);
}

// An entry deflated ahead, so that its compressed size is known before the
// archive is written.
struct Deflated {
    std::string content;
    DeflatedSpool spool;
};

void deflateInto(Deflated& entry) {
    DeflatePipeline pipeline(entry.spool, 0);
    pipeline.write(entry.content);
    pipeline.finish(true);
    entry.spool.crc = pipeline.crc();
    entry.spool.rawSize = pipeline.rawSize();
}

// Bytes deflate cannot shrink: stored, they come out a few bytes longer.
std::string incompressible(std::size_t bytes) {
    std::string text(bytes, '\0');
    unsigned state = 99;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return text;
}

// The threshold's edge, for each of the three values that can reach it:
// a value equal to the threshold needs ZIP64 (the classic field's largest
// value is its marker), one below does not. The probe entry follows a first
// entry; zip_read.py also checks every local header against the central
// directory, so a local header that decides by the raw size alone while the
// compressed size reaches the threshold is caught.
struct ThresholdCase {
    const char* name;
    bool incompressible; // the probe grows when deflated
    const char* measure; // "raw", "compressed" or "offset": what meets the threshold
    int belowBy;         // 0: the value equals the threshold; 1: one below it
};

void PrintTo(const ThresholdCase& c, std::ostream* out) {
    *out << c.name;
}

class ZipWriterThreshold : public testing::TestWithParam<ThresholdCase> {};

TEST_P(ZipWriterThreshold, ZipSixtyFourFromTheThresholdOn) {
    const ThresholdCase& c = GetParam();
    const std::string measure = c.measure;
    // For the offset, a first entry whose sizes stay below its end, and a
    // small probe.
    Deflated first{measure == "offset" ? incompressible(3000) : std::string("first entry")};
    Deflated probe{measure == "offset" ? std::string("probe entry")
                   : c.incompressible  ? incompressible(3000)
                                       : rowsText(3000, 5)};
    deflateInto(first);
    deflateInto(probe);
    // The probe's local header starts where the first entry ends.
    const std::uint64_t probeOffset = 30 + std::string("first.txt").size() + first.spool.size();
    const std::uint64_t value = measure == "raw"          ? probe.spool.rawSize
                                : measure == "compressed" ? probe.spool.size()
                                                          : probeOffset;
    if (measure == "raw")
        ASSERT_GT(probe.spool.rawSize, probe.spool.size());
    if (measure == "compressed")
        ASSERT_GT(probe.spool.size(), probe.spool.rawSize);
    ASSERT_GT(value, std::max(first.spool.size(), first.spool.rawSize));
    if (measure == "offset")
        ASSERT_LT(std::max(probe.spool.size(), probe.spool.rawSize), value);

    TempDir dir;
    const std::string path = dir.file("edge.zip");
    ZipWriter::Options options;
    options.zip64Threshold = value + std::uint64_t(c.belowBy);
    const int fd = createFile(path);
    ASSERT_GE(fd, 0);
    {
        ZipWriter zip(fd, path, options);
        zip.addDeflatedEntry("first.txt", {&first.spool});
        zip.addDeflatedEntry("probe.xml", {&probe.spool});
        zip.finish();
    }
    ::close(fd);
    EXPECT_EQ(readBack(path), "entry first.txt " + std::to_string(first.content.size()) + " " +
                                  crcHex(first.content) + " -\n" + "entry probe.xml " +
                                  std::to_string(probe.content.size()) + " " +
                                  crcHex(probe.content) + (c.belowBy == 0 ? " zip64\n" : " -\n") +
                                  "entries 2\n");
    expectUnzipAccepts(path);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ZipWriterThreshold,
    testing::Values(ThresholdCase{"RawSizeAtTheThreshold", false, "raw", 0},
                    ThresholdCase{"RawSizeOneBelow", false, "raw", 1},
                    ThresholdCase{"CompressedSizeAtTheThreshold", true, "compressed", 0},
                    ThresholdCase{"CompressedSizeOneBelow", true, "compressed", 1},
                    ThresholdCase{"OffsetAtTheThreshold", false, "offset", 0},
                    ThresholdCase{"OffsetOneBelow", false, "offset", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A write the system refuses names the file and the system's reason.
struct FailureCase {
    const char* name;
    const char* device;
    int flags;
    const char* reason;
};

class ZipWriterFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ZipWriterFailure, NamesTheSystemsReason) {
    const int fd = ::open(GetParam().device, GetParam().flags | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << GetParam().device << " cannot be opened";
    std::string message = "(no error)";
    int errorNumber = 0;
    try {
        ZipWriter zip(fd, "out.xlsx");
        zip.addEntry("a.txt", "x");
        zip.beginEntry("b.xml");
        zip.write(rowsText(3 * DeflatePipeline::kChunkSize, 5));
        zip.endEntry();
        zip.finish();
    } catch (const EZipWriteError& error) {
        message = error.what();
        errorNumber = error.errorNumber();
    }
    ::close(fd);
    EXPECT_EQ(message, std::string("Cannot write file out.xlsx: ") + GetParam().reason);
    EXPECT_NE(errorNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ZipWriterFailure,
    testing::Values(FailureCase{"DiskFull", "/dev/full", O_WRONLY, "No space left on device"},
                    FailureCase{"NotOpenForWriting", "/dev/zero", O_RDONLY, "Bad file descriptor"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader that stops reading: the writes into the pipe fail (EPIPE) and are
// reported, not lost.
TEST(ZipWriter, ClosedPipeIsReported) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    auto* previous = std::signal(SIGPIPE, SIG_IGN);
    std::string message = "(no error)";
    try {
        ZipWriter zip(fds[1], "pipe.zip");
        zip.addEntry("a.txt", "x");
        zip.finish();
    } catch (const EZipWriteError& error) {
        message = error.what();
    }
    std::signal(SIGPIPE, previous);
    ::close(fds[1]);
    EXPECT_EQ(message, "Cannot write file pipe.zip: Broken pipe");
}

// The pipeline alone: pieces compressed apart join into one stream.
TEST(DeflatePipeline, PiecesInflateAsOneStream) {
    const std::string first = rowsText(DeflatePipeline::kChunkSize * 2 + 17, 1);
    const std::string second = "and the end";
    std::string deflated;
    StringOutputSink sink(deflated);
    DeflatePipeline a(sink, 2);
    a.write(first);
    a.finish(false);
    DeflatePipeline b(sink, 0);
    b.write(second);
    b.finish(true);
    EXPECT_EQ(a.compressedSize() + b.compressedSize(), deflated.size());

    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string inflated(first.size() + second.size() + 100, '\0');
    z.next_in = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(inflated.data());
    z.avail_out = static_cast<uInt>(inflated.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflated.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_TRUE(inflated == first + second);
    EXPECT_EQ(a.crc(), crc32(0, reinterpret_cast<const Bytef*>(first.data()),
                             static_cast<uInt>(first.size())));
}

} // namespace

namespace {

// Compressed data kept for later passes its memory limit into a nameless
// file of the directory it was given and reads back whole, in order.
TEST(DeflatedSpool, SpillsIntoItsDirectoryAndReadsBackInOrder) {
    TempDir dir;
    DeflatedSpool spool(dir.path().string());
    std::string written;
    for (int i = 0; written.size() <= DeflatedSpool::kMemoryLimit + 100000; ++i) {
        const std::string piece = rowsText(65536 + static_cast<std::size_t>(i), i);
        spool.write(piece.data(), piece.size());
        written += piece;
    }
    EXPECT_EQ(spool.size(), written.size());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 0u) << "the spilled file has a name";
    std::string read;
    spool.forEachPiece([&](const char* data, std::size_t size) { read.append(data, size); });
    EXPECT_TRUE(read == written);
}

TEST(DeflatedSpool, MissingDirectoryIsReportedWithTheReason) {
    DeflatedSpool spool("/nonexistent-trelm-directory");
    const std::string big(DeflatedSpool::kMemoryLimit + 1, 'x');
    try {
        spool.write(big.data(), big.size());
        FAIL() << "spilled into a missing directory";
    } catch (const EOutputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create a temporary file in /nonexistent-trelm-directory: "
                  "No such file or directory");
    }
}

} // namespace
