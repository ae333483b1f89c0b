// The working file: what opening reads (header rows in any order, missing
// columns, special and blank lines, line ends), what closing writes, the
// backup ring, relative names, clearing, and saves that fail.
#include "table/csv_table_fixture.h"
#include "table/working_file.h"
#include "table/working_file_backup.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace table_test;

namespace {

// Each test gets its own temporary directory and the path TD.csv inside it; the file need not
// exist.
class WorkingFileTest : public ::testing::Test {
protected:
    TempDir m_dir;
    std::string m_file = m_dir.file("TD.csv");
};

// ---- Opening ---------------------------------------------------------------------------

TEST_F(WorkingFileTest, MissingFileOpensEmptyAndUnchanged) {
    // Opening a missing file does not create it. Since nothing changed, closing writes no file
    // either, and resolvedFileName is filled only while the table is open.
    auto table = makeProgramTable(m_file);
    table->open();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->recordCount(), 0);
    EXPECT_FALSE(table->changed());
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->resolvedFileName(), m_file);
    table->close();
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_TRUE(table->resolvedFileName().empty());
}

TEST_F(WorkingFileTest, HeaderInAnotherOrderMapsEachColumnToItsCell) {
    // Definition order A,B,C meets header order c,a,B. Names match regardless of case, so A reads
    // cell 1, B cell 2 and C cell 0.
    auto table = openOver(m_file, "A,B:%,C", "c,a,B\r\nz,x,7\r\n", true);
    EXPECT_EQ(table->headerRow(), "c,a,B");
    EXPECT_EQ(table->columns()[0].position, 1);
    EXPECT_EQ(table->columns()[1].position, 2);
    EXPECT_EQ(table->columns()[2].position, 0);
    EXPECT_EQ(table->fieldByName("A").asString(), "x");
    EXPECT_EQ(table->fieldByName("B").asInteger(), 7);
    EXPECT_EQ(table->fieldByName("C").asString(), "z");
    // The sort marks the table changed, so close rewrites the file; with one row the order stays
    // the same.
    table->sort("A", true);
    table->close();
    // The written header names the cells in the order the rows hold them.
    EXPECT_EQ(readFile(m_file), "c,a,B\r\nz,x,7\r\n");
}

TEST_F(WorkingFileTest, HeaderThatLacksAColumnGetsItBehindTheLastCell) {
    // The header lacks B, so B becomes a third cell after C, and each row gets an empty cell for
    // it. Its field then reads as null.
    auto table = openOver(m_file, "A,B,C", "A,C\r\na1,c1\r\na2,c2\r\n", true);
    EXPECT_EQ(table->addedHeaderColumns(), 1);
    EXPECT_EQ(table->headerRow(), "A,C,B");
    EXPECT_EQ(table->columns()[1].position, 2);
    EXPECT_EQ(linesOf(*table), (std::vector<std::string>{"a1,c1,", "a2,c2,"}));
    EXPECT_TRUE(table->fieldByName("B").isNull());
    table->edit();
    table->fieldByName("B").setAsString("b1");
    table->post();
    table->close();
    EXPECT_EQ(readFile(m_file), "A,C,B\r\na1,c1,b1\r\na2,c2,\r\n");
    // The saved file reads back with every column in place.
    table->open();
    // The file written by close now names B in its header, so reopening adds no column.
    EXPECT_EQ(table->addedHeaderColumns(), 0);
    EXPECT_EQ(table->fieldByName("B").asString(), "b1");
}

TEST_F(WorkingFileTest, ExtendedHeaderDefinesTheColumnsAndIsWrittenBack) {
    // With extended header info, the first line carries name:type entries that become csvFieldDef,
    // while headerRow keeps only the names.
    writeFile(m_file, "N:$5,Q:%\r\nabc,4\r\n");
    TCsvDataSet table;
    table.setExtendedHeaderInfo(true);
    table.setFileName(m_file);
    table.open();
    EXPECT_EQ(table.csvFieldDef(), "N:$5,Q:%");
    EXPECT_EQ(table.headerRow(), "N,Q");
    EXPECT_EQ(table.fieldByName("Q").asInteger(), 4);
    // Forcing a change makes close write the file, showing that the extended header is written
    // back as it was read.
    table.setChanged(true);
    table.close();
    EXPECT_EQ(readFile(m_file), "N:$5,Q:%\r\nabc,4\r\n");
}

TEST_F(WorkingFileTest, BareHeaderDefinesStringColumnsWhenNoDefinitionIsSet) {
    // No definition is set, so each header name becomes a string column of size 80, and
    // csvFieldDef stays empty.
    writeFile(m_file, "X,Y\r\n1,2\r\n");
    TCsvDataSet table;
    table.setFileName(m_file);
    table.open();
    ASSERT_EQ(table.fieldDefs().count(), 2);
    EXPECT_EQ(table.fieldDefs()[1].size(), 80);
    EXPECT_TRUE(table.csvFieldDef().empty());
    EXPECT_EQ(table.fieldByName("Y").asString(), "2");
}

TEST_F(WorkingFileTest, SpecialLinesGoToTheEventAndVanishAtTheNextSave) {
    writeFile(m_file, ">>first\r\na\r\n\r\n>>second, with comma\r\nb\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("A");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    std::vector<std::pair<int, std::string>> special;
    table.setOnSpecialData([&](TCustomCsvDataSet&, int index, const std::string& line) {
        special.emplace_back(index, line);
    });
    table.open();
    EXPECT_EQ(special, (std::vector<std::pair<int, std::string>>{{0, ">>first"},
                                                                 {3, ">>second, with comma"}}));
    EXPECT_EQ(linesOf(table), (std::vector<std::string>{"a", "b"}));
    // Positions among the non-special lines after the header.
    EXPECT_EQ(table.rowAt(0).loadPosition(), 0);
    EXPECT_EQ(table.rowAt(1).loadPosition(), 2);
    // Forcing a save shows that special lines are not kept: only the rows are written.
    table.setChanged(true);
    table.close();
    EXPECT_EQ(readFile(m_file), "a\r\nb\r\n");
}

struct LineEndCase {
    const char* name;
    std::string contents;
    std::vector<std::string> rows;
};

class LineEnds : public WorkingFileTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, SplitTheFileIntoRows) {
    const LineEndCase& c = GetParam();
    auto table = openOver(m_file, "A,B", c.contents);
    EXPECT_EQ(linesOf(*table), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Reading, LineEnds,
    ::testing::Values(LineEndCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      LineEndCase{"LfOnly", "a\nb\n", {"a", "b"}},
                      LineEndCase{"CrOnly", "a\rb\r", {"a", "b"}},
                      LineEndCase{"NoEndOnLastLine", "a\r\nb", {"a", "b"}},
                      LineEndCase{"BlankLinesSkipped", "\r\na\r\n\r\n\nb\r\n\r\n", {"a", "b"}},
                      LineEndCase{
                          "ZeroByteEndsTheText", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
                      LineEndCase{"QuotedSeparatorStaysInItsCell", "x,\"1,2\"\r\n", {"x,\"1,2\""}},
                      LineEndCase{"EmptyFile", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkingFileTest, ReaderFindsLinesAcrossBufferRefills) {
    // Every line end falls at a different offset of a 7-byte buffer,
    // including a CR at the end of one refill and its LF at the start of the next.
    const std::string contents = "abcdef\r\nghijklmnopq\r\n\r\nr\rs\nt\r\nlast";
    writeFile(m_file, contents);
    // Each size cuts the text at other places; size 1 makes every single byte a refill.
    for (std::size_t size : {16u, 7u, 6u, 1u}) {
        WorkingFileReader reader(m_file, size);
        std::vector<std::string> lines;
        std::string_view line;
        while (reader.nextLine(line))
            lines.emplace_back(line);
        EXPECT_EQ(lines,
                  (std::vector<std::string>{"abcdef", "ghijklmnopq", "", "r", "s", "t", "last"}))
            << "buffer size " << size;
    }
}

TEST_F(WorkingFileTest, ReaderMeasuresTheLineAZeroByteCutAcrossRefills) {
    // "ab", a zero byte, 20 more bytes (zeros among them), then the line end.
    const std::string contents = std::string("x\r\nab\0", 6) + std::string(10, 'c') +
                                 std::string(10, '\0') + "\r\nnever read";
    writeFile(m_file, contents);
    for (std::size_t size : {64u, 7u, 1u}) {
        WorkingFileReader reader(m_file, size);
        std::vector<std::string> lines;
        std::string_view line;
        while (reader.nextLine(line))
            lines.emplace_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"x", "ab"})) << "buffer size " << size;
        EXPECT_EQ(reader.zeroCutLineLength(), 23u) << "buffer size " << size;
        EXPECT_EQ(reader.zeroCutLineStart(), "ab");
    }
}

TEST_F(WorkingFileTest, ReaderStopsMeasuringPastTheKeptLength) {
    // A megabyte of zero bytes (a sparse hole, say) is not read to its end.
    writeFile(m_file, std::string(1 << 20, '\0'));
    WorkingFileReader reader(m_file, 4096);
    std::string_view line;
    EXPECT_FALSE(reader.nextLine(line));
    EXPECT_GT(reader.zeroCutLineLength(), WorkingFileReader::kMaxKeptLineLength);
    EXPECT_LT(reader.zeroCutLineLength(), WorkingFileReader::kMaxKeptLineLength + 8192);
}

TEST_F(WorkingFileTest, BackslashModeIsWrittenAfterTheHeaderAndReadBack) {
    {
        auto table = openOver(m_file, "A,B", "A,B\r\n", true);
        table->append();
        table->fieldByName("A").setAsString("a\\b,c");
        table->fieldByName("B").setAsString("x\ny");
        table->post();
        // Once these values are posted the table is in backslash mode. Close then writes the mode
        // line right after the header, doubles the backslash and writes the newline as backslash-n
        // inside quotes.
        ASSERT_TRUE(table->enquoteBackslash());
        table->close();
    }
    EXPECT_EQ(readFile(m_file), "A,B\r\n>>EnquoteBackslash\r\n\"a\\\\b,c\",\"x\\ny\"\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("A,B");
    table.setHasHeaderRow(true);
    table.setFileName(m_file);
    std::vector<std::string> special;
    table.setOnSpecialData(
        [&](TCustomCsvDataSet&, int, const std::string& line) { special.push_back(line); });
    // On reading, the mode line switches the table into backslash mode, and the escaped cells come
    // back as the original values.
    table.open();
    EXPECT_TRUE(table.enquoteBackslash());
    EXPECT_TRUE(special.empty()) << "the mode line went to the special-line event";
    EXPECT_EQ(table.fieldByName("A").asString(), "a\\b,c");
    EXPECT_EQ(table.fieldByName("B").asString(), "x\ny");
}

TEST_F(WorkingFileTest, FileWithoutTheModeLineLoadsInTheNormalMode) {
    // Files of older versions: a backslash in a quoted cell is an ordinary
    // character, and a normal table writes no mode line.
    auto table = openOver(m_file, "A", "\"a\\b,c\"\r\n");
    EXPECT_FALSE(table->enquoteBackslash());
    EXPECT_EQ(table->fieldByName("A").asString(), "a\\b,c");
    table->setChanged(true);
    table->close();
    EXPECT_EQ(readFile(m_file), "\"a\\b,c\"\r\n");
}

TEST_F(WorkingFileTest, LineOf2046CharactersLoads) {
    // 2 + 2044 = 2046 characters, which loads; the error suite shows a 2047-character line
    // failing.
    const std::string longest = "a," + std::string(2044, 'x');
    auto table = openOver(m_file, "A,B", longest + "\r\n");
    EXPECT_EQ(table->rowAt(0).lineText(), longest);
}

TEST_F(WorkingFileTest, FailedOpenLeavesTheTableClosedWithoutRows) {
    // Open reads the first line, then throws on the 2047-character second one; the row already
    // read is dropped again.
    writeFile(m_file, "a\r\n" + std::string(2047, 'y') + "\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("A");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    EXPECT_THROW(table.open(), ECsvDataSetError);
    EXPECT_FALSE(table.active());
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(table.resolvedFileName().empty());
    // The file is still there for the user.
    EXPECT_TRUE(fs::exists(m_file));
}

// ---- Closing and saving ----------------------------------------------------------------

TEST_F(WorkingFileTest, OpenSortCloseWritesTheFileBecauseSortingIsAChange) {
    auto table = openOver(m_file, "A", "b\r\na\r\n");
    table->sort("A", true);
    EXPECT_TRUE(table->changed());
    table->close();
    EXPECT_EQ(readFile(m_file), "a\r\nb\r\n");
}

// The close of a big table reports its progress: from 0 to every row, in
// steps that only grow, the last once the file is complete; the file holds
// every row in the table's order (the rows were scattered by a sort).
TEST_F(WorkingFileTest, SaveReportsRowsWrittenUpToTheLast) {
    std::string text;
    std::string sorted;
    constexpr int kRows = 200000;
    // 7919 shares no factor with 200000 (2^6 times 5^5), so i * 7919 mod 200000 hits each value
    // 0..199999 exactly once. The file thus holds every number scrambled, and the sorted table
    // must match `sorted`.
    for (int i = 0; i < kRows; ++i)
        text += std::to_string((i * 7919) % kRows) + "\r\n";
    for (int i = 0; i < kRows; ++i)
        sorted += std::to_string(i) + "\r\n";
    auto table = openOver(m_file, "A:%", text);
    table->sort("A", true);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    bool fileCompleteAtTheEnd = false;
    table->setOnSaveProgress([&](std::int64_t written, std::int64_t total) {
        reports.emplace_back(written, total);
        // At the final report the file is read back, which proves it is already complete when
        // written equals total.
        if (written == total)
            fileCompleteAtTheEnd = readFile(m_file) == sorted;
    });
    table->close();
    // At least a start report, one step in between and the final one.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_pair(std::int64_t{0}, std::int64_t{kRows}));
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{kRows}, std::int64_t{kRows}));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GT(reports[i].first, reports[i - 1].first) << i;
        EXPECT_EQ(reports[i].second, kRows);
    }
    EXPECT_TRUE(fileCompleteAtTheEnd);
    EXPECT_EQ(readFile(m_file), sorted);
}

TEST_F(WorkingFileTest, UnchangedTableDoesNotRewriteItsFile) {
    // LF-only endings and the unsorted order both survive, because no change means no rewrite.
    auto table = openOver(m_file, "A", "b\na\n");
    table->close();
    EXPECT_EQ(readFile(m_file), "b\na\n");
}

TEST_F(WorkingFileTest, SavesChangesFalseNeverWrites) {
    auto table = openOver(m_file, "A", "a\n");
    // Even a sort, which counts as a change, is not written while savesChanges is off.
    table->setSavesChanges(false);
    table->sort("A", true);
    table->close();
    EXPECT_EQ(readFile(m_file), "a\n");
}

TEST_F(WorkingFileTest, LoadsFromFileFalseOpensEmptyAndOverwritesOnSave) {
    writeFile(m_file, "old\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("A");
    table.setHasHeaderRow(false);
    // The old line is never read, so the saved file holds only the appended row.
    table.setLoadsFromFile(false);
    table.setFileName(m_file);
    table.open();
    EXPECT_EQ(table.rowCount(), 0);
    table.append();
    table.fieldByName("A").setAsString("new");
    table.post();
    table.close();
    EXPECT_EQ(readFile(m_file), "new\r\n");
}

TEST_F(WorkingFileTest, ClearTableDeletesTheFileAndCloseWritesItEmpty) {
    // The sort is a pending change. clearTable deletes the file at once, yet the table stays open
    // and changed, so close writes the file back empty.
    auto table = openOver(m_file, "A", "a\r\nb\r\n");
    table->sort("A", true);
    table->clearTable();
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(table->recordCount(), 0);
    EXPECT_TRUE(table->eof());
    EXPECT_TRUE(table->changed());
    EXPECT_TRUE(table->active());
    table->close();
    ASSERT_TRUE(fs::exists(m_file));
    EXPECT_EQ(readFile(m_file), "");
}

TEST_F(WorkingFileTest, ClearTableOnAnEmptyTableOnlyDeletesTheFile) {
    // The file appears after open, behind the table's back. clearTable on the empty table deletes
    // it without marking a change, so close writes nothing.
    auto table = makeProgramTable(m_file);
    table->open();
    writeFile(m_file, "left by someone\r\n");
    table->clearTable();
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_FALSE(table->changed());
    table->close();
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(WorkingFileTest, ClearTableDropsARecordBeingAppended) {
    auto table = openOver(m_file, "A", "a\r\n");
    // clearTable cancels the pending append and returns to browse state along with dropping every
    // row.
    table->append();
    table->fieldByName("A").setAsString("pending");
    table->clearTable();
    EXPECT_EQ(table->state(), TDataSetState::dsBrowse);
    EXPECT_EQ(table->rowCount(), 0);
}

TEST_F(WorkingFileTest, SaveCreatesMissingDirectories) {
    // Neither a nor b exists yet; the save must create both directories before writing.
    const std::string nested = m_dir.file("a/b/TD.csv");
    auto table = makeProgramTable(nested);
    table->open();
    appendArticle(*table, {"1", "2", "3", "", "", "1", "1", "1", "1", 1.0, 2.0, "", ""});
    table->close();
    EXPECT_EQ(readFile(nested), "1,2,3,,,1,1,1,1,1,2,,\r\n");
}

TEST_F(WorkingFileTest, DestroyingAnOpenTableSavesIt) {
    {
        // The table is destroyed at the closing brace while open and changed, and its destruction
        // writes the sorted rows.
        auto table = openOver(m_file, "A", "b\r\na\r\n");
        table->sort("A", true);
    }
    EXPECT_EQ(readFile(m_file), "a\r\nb\r\n");
}

// Regression: a save that could not create the file used to lose the rows
// (the table closed anyway) and could leave a half-written working file.
TEST_F(WorkingFileTest, SaveIntoADirectoryThatIsAFileFailsAndKeepsTheTableOpen) {
    // blocker is a regular file, so no path beneath it can be created. Close throws, and the table
    // keeps its row and changed flag, while the blocker file is left as it was.
    const std::string blocker = m_dir.file("blocker");
    writeFile(blocker, "I am a file");
    const std::string target = blocker + "/TD.csv";
    auto table = makeProgramTable(target);
    table->open();
    appendArticle(*table, {"1", "2", "3", "", "", "1", "1", "1", "1", 1.0, 2.0, "", ""});

    EXPECT_THROW(table->close(), EFCreateError);
    EXPECT_TRUE(table->active());
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(table->changed());
    EXPECT_EQ(readFile(blocker), "I am a file");

    // Once the way is free the same close succeeds.
    fs::remove(blocker);
    fs::create_directory(blocker);
    table->close();
    EXPECT_FALSE(table->active());
    EXPECT_EQ(readFile(target), "1,2,3,,,1,1,1,1,1,2,,\r\n");
}

// Regression: a save that failed half-way (disk full) truncated the working
// file. The file size limit makes the write fail part-way, as a full disk does.
TEST_F(WorkingFileTest, SaveThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile) {
    const std::string old = "old,contents\r\n";
    auto table = openOver(m_file, "A,B", old);
    // 5000 rows of roughly 70 bytes each far exceed the 4096-byte file-size limit set below, so
    // the write fails part-way.
    for (int i = 0; i < 5000; ++i) {
        table->append();
        table->fieldByName("A").setAsString("row" + std::to_string(i));
        table->fieldByName("B").setAsString(std::string(60, 'b'));
        table->post();
    }

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        table->saveIfChanged();
    } catch (const EFCreateError&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(failed);
    EXPECT_EQ(readFile(m_file), old);
    EXPECT_TRUE(table->changed());
    EXPECT_EQ(table->rowCount(), 5001);
    // Only TD.csv may remain in the directory: no temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TD.csv"});
}

// ---- Backups ---------------------------------------------------------------------------

TEST_F(WorkingFileTest, BackupRingOfTenAcrossElevenSaves) {
    auto table = openOver(m_file, "A", "save 0\r\n");
    // The count of 3 is raised to 10, as the check after every save shows.
    table->setAutoBackupCount(3);
    const auto slot = [&](int n) { return backupSlotPath(m_file, n); };
    EXPECT_EQ(slot(3), m_dir.file("Backup/TD.csv.3.bak"));

    for (int save = 1; save <= 11; ++save) {
        table->edit();
        table->fieldByName("A").setAsString("save " + std::to_string(save));
        table->post();
        table->saveIfChanged();
        EXPECT_EQ(table->autoBackupCount(), 10);
        EXPECT_FALSE(table->changed());
        // The copy of the file as it was before this save...
        const int written = (save - 1) % 10;
        EXPECT_EQ(readFile(slot(written)), "save " + std::to_string(save - 1) + "\r\n")
            << "save " << save;
        // ...and a free slot after it.
        EXPECT_FALSE(fs::exists(slot((written + 1) % 10))) << "save " << save;
    }
    // Save 10 wrote slot 9 and freed slot 0; save 11 wrote slot 0 and freed slot 1.
    for (int n = 2; n < 10; ++n)
        EXPECT_EQ(readFile(slot(n)), "save " + std::to_string(n) + "\r\n");
}

TEST_F(WorkingFileTest, FullRingWritesSlotOneAndFreesSlotTwo) {
    // All ten slots are full, so none is free to mark the ring's position. The backup then goes to
    // slot 1 and frees slot 2, while slot 0 keeps its old copy.
    writeFile(m_file, "current\r\n");
    fs::create_directory(m_dir.path() / "Backup");
    for (int n = 0; n < 10; ++n)
        writeFile(backupSlotPath(m_file, n), "old\r\n");
    makeBackup(m_file, 10);
    EXPECT_EQ(readFile(backupSlotPath(m_file, 1)), "current\r\n");
    EXPECT_FALSE(fs::exists(backupSlotPath(m_file, 2)));
    EXPECT_EQ(readFile(backupSlotPath(m_file, 0)), "old\r\n");
}

// ---- File names --------------------------------------------------------------------------

class CurrentDirectoryGuard {
public:
    // Saves the current directory and restores it on destruction, even when a failed assertion
    // ends the test early, so later tests start in the same place.
    CurrentDirectoryGuard()
        : m_saved(fs::current_path()) {}
    ~CurrentDirectoryGuard() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

TEST_F(WorkingFileTest, DotSlashNameIsTakenAgainstTheStartDirectory) {
    CurrentDirectoryGuard guard;
    fs::create_directory(m_dir.path() / "start");
    fs::create_directory(m_dir.path() / "later");
    fs::current_path(m_dir.path() / "start");
    TCsvDataSet table;
    table.setCsvFieldDef("A");
    table.setHasHeaderRow(false);
    // "./TD.csv" is resolved when it is set, against the directory current at that moment (start);
    // moving to later afterwards does not change it.
    table.setFileName("./TD.csv");
    fs::current_path(m_dir.path() / "later");

    EXPECT_EQ(fs::path(table.getFileName()).lexically_normal(),
              (m_dir.path() / "start" / "TD.csv").lexically_normal());
    table.open();
    table.setChanged(true);
    table.close();
    EXPECT_TRUE(fs::exists(m_dir.path() / "start" / "TD.csv"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "later" / "TD.csv"));

    // Any other relative name follows the current directory.
    table.setFileName("sub/../TD.csv");
    // "sub/../TD.csv" is resolved against the directory current now (later) and comes back with
    // "sub/.." collapsed.
    EXPECT_EQ(table.getFileName(), (m_dir.path() / "later" / "TD.csv").string());
}

} // namespace
