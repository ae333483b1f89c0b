/*
 * Tests the reader that splits a price list file into lines: CR, CRLF and lone LF as breaks,
 * Ctrl-Z as the end of the data, long lines cut to a keep limit while their full length is still
 * counted, and read errors. readAll drives the reader through its atEnd/readLine loop and checks
 * the line count. Every structure case runs with several block sizes, so buffer boundaries also
 * fall between a CR and its LF.
 */
#include "import/in_out_error.h"
#include "import/trelm_line_reader.h"
#include "import_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Before each readLine, atEnd is asked whether a line remains; afterwards lineCount must equal the
// number of lines returned.
std::vector<std::string> readAll(const std::string& path, std::size_t keepLimit,
                                 std::size_t blockSize) {
    TrelmLineReader reader(path, keepLimit, blockSize);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.emplace_back(reader.readLine());
    EXPECT_EQ(reader.lineCount(), lines.size());
    return lines;
}

struct StructureCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const StructureCase& c, std::ostream* os) {
    *os << c.name;
}

// The Ctrl-Z cases show that the byte ends the data wherever it stands: text before it on the same
// line becomes a last line, while a Ctrl-Z at the start of a line adds no line.
const StructureCase kStructures[] = {
    {"EmptyFile", "", {}},
    {"LastLineWithoutBreak", "abc", {"abc"}},
    {"TrailingCrLfAddsNoLine", "abc\r\n", {"abc"}},
    {"FurtherCrLfAddsOneEmptyLine", "abc\r\n\r\n", {"abc", ""}},
    {"OnlyBreaks", "\r\n\r\n", {"", ""}},
    {"CrAloneEndsALine", "a\rb\r", {"a", "b"}},
    // The first line break decides whether an LF alone ends a line.
    {"LfOnlyFileGivesOneLineALine", "a\nb\nc\n", {"a", "b", "c"}},
    {"LfFileStillEndsLinesAtCrAndCrLf", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
    {"LfFileLoneCrIsAnEmptyLine", "a\n\rb", {"a", "", "b"}},
    {"StrayLfInCrLfFileStaysInTheLine", "a\r\nb\nc\r\nd", {"a", "b\nc", "d"}},
    {"StrayLfInCrFileStaysInTheLine", "a\rb\nc\r", {"a", "b\nc"}},
    {"SecondCrIsAnEmptyLine", "a\r\r\nb", {"a", "", "b"}},
    {"OnlyOneLfBelongsToTheBreak", "a\r\n\nb", {"a", "\nb"}},
    {"CtrlZInsideALineEndsTheFile",
     std::string("a\r\nb\x1A"
                 "c\r\nd"),
     {"a", "b"}},
    {"CtrlZAtLineStartAddsNoLine",
     std::string("a\r\n\x1A"
                 "b\r\n"),
     {"a"}},
    {"CtrlZFirstGivesNoLine",
     std::string("\x1A"
                 "abc"),
     {}},
    {"CtrlZBetweenCrAndLf", std::string("a\r\x1A\nb"), {"a"}},
    {"CodePageBytesPassUnchanged", "\xE4\xF6\xFC\xDF\x01\xFF\r\n", {"\xE4\xF6\xFC\xDF\x01\xFF"}},
};

// Every structure is read with block sizes that put the block boundaries
// everywhere, CR|LF splits included, and with one block for the whole file.
class LineStructure : public ::testing::TestWithParam<std::tuple<StructureCase, std::size_t>> {};

TEST_P(LineStructure, SplitsLinesAsTheFormatSays) {
    const auto& [structure, blockSize] = GetParam();
    TempDir dir;
    const std::string path = dir.write("list.txt", structure.bytes);
    EXPECT_EQ(readAll(path, TrelmLineReader::kKeepAll, blockSize), structure.lines);
}

INSTANTIATE_TEST_SUITE_P(Table, LineStructure,
                         ::testing::Combine(::testing::ValuesIn(kStructures),
                                            ::testing::Values(1, 2, 3, 5, 65536)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_Block" +
                                    std::to_string(std::get<1>(info.param));
                         });

class LongLines : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongLines, KeepsTheHeadAndCountsTheWholeLine) {
    const std::size_t blockSize = GetParam();
    // The first 128 characters are 'k' and the rest 'x', so any character kept past the limit
    // shows up.
    const std::string longLine = std::string(128, 'k') + std::string(172, 'x');
    TempDir dir;
    const std::string path = dir.write("list.txt", longLine + "\r\n" + "short\r\n" + longLine);

    // With a keep limit of 128, readLine returns only the head, while lastLineLength reports the
    // full length, 128 + 172 = 300.
    TrelmLineReader reader(path, 128, blockSize);
    ASSERT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), std::string(128, 'k'));
    EXPECT_EQ(reader.lastLineLength(), 300u);
    ASSERT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "short");
    EXPECT_EQ(reader.lastLineLength(), 5u);
    ASSERT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), std::string(128, 'k'));
    EXPECT_EQ(reader.lastLineLength(), 300u);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.lineCount(), 3u);
}

TEST_P(LongLines, KeepAllReturnsTheWholeLine) {
    std::string longLine;
    for (int i = 0; i < 5000; ++i)
        longLine += static_cast<char>('a' + i % 26);
    TempDir dir;
    const std::string path = dir.write("list.txt", longLine + "\r\nnext");
    EXPECT_EQ(readAll(path, TrelmLineReader::kKeepAll, GetParam()),
              (std::vector<std::string>{longLine, "next"}));
}

// 128 and 129 put a block end exactly at the keep limit and one character past it.
INSTANTIATE_TEST_SUITE_P(BlockSizes, LongLines, ::testing::Values(1, 7, 128, 129, 4096));

TEST(TrelmLineReader, FileOfOneHugeLineKeepsOnlyItsHead) {
    // 8 MB without a line break, read through 4 KB blocks.
    const std::string huge(8u << 20, '7');
    TempDir dir;
    const std::string path = dir.write("huge.txt", huge);
    // 8u << 20 is 8,388,608 characters; only 128 are kept, yet the length counts them all.
    TrelmLineReader reader(path, 128, 4096);
    ASSERT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), huge.substr(0, 128));
    EXPECT_EQ(reader.lastLineLength(), huge.size());
    EXPECT_TRUE(reader.atEnd());
}

TEST(TrelmLineReader, ReadAtEndGivesAnEmptyLineAndCountsNothing) {
    TempDir dir;
    const std::string path = dir.write("list.txt", "only\r\n");
    // The keep limit and block size take their default arguments here.
    TrelmLineReader reader(path);
    EXPECT_EQ(reader.readLine(), "only");
    EXPECT_TRUE(reader.atEnd());
    // Reading past the end returns "" and leaves the count at 1.
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.lineCount(), 1u);
}

// /proc/self/mem opens but reading its offset 0 (an unmapped address) fails
// with EIO: a file whose every read fails.
TEST(TrelmLineReader, FailingReadRaisesIoError) {
    // The reader is held in a unique_ptr so that its construction can sit in its own try and skip
    // the test if the open fails.
    std::unique_ptr<TrelmLineReader> reader;
    try {
        reader = std::make_unique<TrelmLineReader>("/proc/self/mem");
    } catch (const EInOutError& error) {
        GTEST_SKIP() << "/proc/self/mem cannot be opened here: " << error.what();
    }
    try {
        // The error comes from the read that atEnd starts, before any line is returned.
        reader->atEnd();
        FAIL() << "reading /proc/self/mem at offset 0 succeeded";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "I/O error 5");
    }
}

} // namespace
