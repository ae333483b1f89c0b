// The session driven without a window: the table operations, and every
// export ending as written, failed or stopped with the user's file either
// replaced by the whole export or left as it was, and nothing left beside it.

#include "cli_test_support.h"
#include "db/format_settings.h"
#include "export/office/builtin_servers.h"
#include "session/price_list_session.h"
#include "session/program_exporters.h"
#include "session/session_progress.h"
#include "support/recording_server.h"
#include "table/csv_data_set.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using namespace clitest;

// The numbers are out of order, so the sorted open (100, 200, 300) can be told apart from the file
// order that import keeps (300, 100, 200).
const std::vector<Article> kArticles = {
    {"300", "Winkel verzinkt", 1250, 1999},
    {"100", "Schraube M6x40", 5, 10},
    {"200", "Rohr DN 50", 99999, 123456},
};

// Records every report; answers false from the report at `stopAt` on.
class RecordingProgress : public SessionProgress {
public:
    // With the default of UINT64_MAX no report ever answers false, so the progress never stops the
    // work.
    explicit RecordingProgress(std::uint64_t stopAt = UINT64_MAX)
        : m_stopAt(stopAt) {}
    bool report(const std::string& text, std::uint64_t position, std::uint64_t max) override {
        texts.push_back(text);
        positions.push_back(position);
        maxima.push_back(max);
        // The report just pushed is already counted, hence the minus one: with stopAt 0 the first
        // report (index 0) answers false, and with stopAt 1 the first passes and the second
        // answers false.
        return reports() - 1 < m_stopAt;
    }
    std::uint64_t reports() const { return positions.size(); }

    std::vector<std::string> texts;
    std::vector<std::uint64_t> positions;
    std::vector<std::uint64_t> maxima;

private:
    std::uint64_t m_stopAt;
};

// Writes every row to its file, then records an error and goes on, as an
// exporter does whose last write failed after the rows were out.
class ErrorAfterTheRowsExport : public TCustomDBGridExport {
public:
    using TCustomDBGridExport::TCustomDBGridExport;

protected:
    // It returns true even though it has recorded an error, so the session has to take the
    // recorded error for a failure rather than trust the return value.
    bool generateOutput() override {
        // The temporary stream is closed at the end of the statement, so the rows are on disk
        // before the error is recorded.
        std::ofstream(fileName()) << "every row, then the error";
        try {
            // Throwing and catching here makes handleExportError run inside an active catch
            // handler, as it would for a real write failure.
            throw std::runtime_error("Write error on " + fileName());
        } catch (...) {
            handleExportError();
        }
        return true;
    }
    // Nothing is kept open between the writes, so there is nothing to close.
    void closeOutput() override {}
};

// Runs out of memory while it builds its output: `recorded` says whether
// the error goes through the exporters' error handler or leaves the run.
template <bool recorded> class OutOfMemoryExport : public TCustomDBGridExport {
public:
    using TCustomDBGridExport::TCustomDBGridExport;

protected:
    // Both paths write a partial file first, so the test can check that this partial file never
    // reaches the target.
    bool generateOutput() override {
        std::ofstream(fileName()) << "half a document";
        // Without recording, the bad_alloc leaves generateOutput and passes through whatever
        // called it; the test expects the same outcome either way.
        if (!recorded)
            throw std::bad_alloc();
        try {
            throw std::bad_alloc();
        } catch (...) {
            handleExportError();
        }
        return true;
    }
    void closeOutput() override {}
};

// Each test gets its own temporary folder, holding list.txt with the three articles, and its own
// automation registry.
class Session : public testing::Test {
protected:
    void SetUp() override {
        // Resetting the format settings in SetUp and in TearDown keeps one test's changes from
        // reaching another.
        setFormatSettings(FormatSettings());
        // programExportClasses is built on this registry, so the office exporters find their
        // servers here.
        registerBuiltInServers(m_automation);
        writeFile(file("list.txt"), priceList(kArticles));
    }
    void TearDown() override { setFormatSettings(FormatSettings()); }

    std::string file(const std::string& name) const { return m_dir.file(name); }
    std::vector<std::string> names() const { return namesIn(m_dir.path()); }

    // A session without a working file holding the three articles.
    std::unique_ptr<PriceListSession> sessionWithArticles(TExportClassRegistry classes = {}) {
        // A registry without a CSV class, such as the empty default, falls back to the program's
        // own exporter list. Tests that swap one format therefore start from programExportClasses,
        // so that CSV is still present.
        auto session = std::make_unique<PriceListSession>(
            classes.classOf(TExportFormat::efCSV) ? classes : programExportClasses(m_automation));
        // Without a working file, the session writes nothing when it closes (see
        // WithoutAWorkingFileNothingIsWritten).
        session->openWithoutWorkingFile();
        session->importFile(file("list.txt"));
        return session;
    }

    // Lists the NUMMER column in table order, so a test can check order and contents in one
    // comparison.
    static std::vector<std::string> numbers(PriceListSession& session) {
        std::vector<std::string> values;
        TCsvDataSet& table = session.table();
        for (int row = 0; row < table.rowCount(); ++row) {
            const auto value = table.fieldValueAt(row, table.fieldByName("NUMMER"));
            // A null cell shows as "(null)". std::get throws if the cell holds something other
            // than a string.
            values.push_back(value ? std::get<std::string>(*value) : "(null)");
        }
        return values;
    }

    TempDir m_dir;
    AutomationRegistry m_automation;
};

// --- Table operations -------------------------------------------------------------

TEST_F(Session, OpenReadsTheWorkingFileSortedAndCloseDeletesIt) {
    {
        PriceListSession writer(programExportClasses(m_automation));
        writer.open(file("TD.csv"));
        writer.importFile(file("list.txt"));
        // After this scope ends, TD.csv is expected to be gone, so the copy is the only way to get
        // a working file the session itself wrote.
        writer.table().close(); // writes the working file
        // The session deletes its working file when it ends: keep a copy.
        fs::copy_file(file("TD.csv"), file("kept.csv"));
    }
    // Destroying the writer deleted its working file.
    EXPECT_FALSE(fs::exists(file("TD.csv")));
    // The kept copy goes back under the working file's name, so the second session opens a file
    // that the session wrote.
    fs::rename(file("kept.csv"), file("TD.csv"));
    ASSERT_TRUE(fs::exists(file("TD.csv")));
    PriceListSession session(programExportClasses(m_automation));
    session.open(file("TD.csv"));
    EXPECT_TRUE(session.openedWorkingFile());
    // The file holds the rows in import order, 300, 100, 200, and open returns them sorted.
    EXPECT_EQ(numbers(session), (std::vector<std::string>{"100", "200", "300"}));
    session.close();
    EXPECT_TRUE(session.closed());
    EXPECT_FALSE(fs::exists(file("TD.csv")));
}

TEST_F(Session, AWorkingFileThatFailsToOpenStaysOnDisk) {
    // A folder in the working file's place makes open fail.
    fs::create_directory(file("TD.csv"));
    {
        PriceListSession session(programExportClasses(m_automation));
        EXPECT_ANY_THROW(session.open(file("TD.csv")));
        EXPECT_FALSE(session.openedWorkingFile());
        // Close after a failed open must not throw, and it must not remove the folder that open
        // could not read.
        session.close();
    }
    EXPECT_TRUE(fs::is_directory(file("TD.csv")));
}

TEST_F(Session, ACloseThatFailsKeepsTheRowsAndTheNextEndsWithoutWriting) {
    // A regular file where a folder is expected makes the working file impossible to write, so the
    // first close fails.
    writeFile(file("plain"), "a file, not a folder");
    PriceListSession session(programExportClasses(m_automation));
    session.open(file("plain") + "/TD.csv");
    session.importFile(file("list.txt"));
    // The failed close throws but keeps the session open, with all three rows still in the table.
    EXPECT_ANY_THROW(session.close());
    EXPECT_FALSE(session.closed());
    EXPECT_TRUE(session.table().active());
    EXPECT_EQ(session.table().rowCount(), 3);
    // The second close gives up writing and ends the session; the file that blocked the path is
    // left untouched.
    EXPECT_NO_THROW(session.close());
    EXPECT_TRUE(session.closed());
    EXPECT_EQ(readFile(file("plain")), "a file, not a folder");
}

TEST_F(Session, WithoutAWorkingFileNothingIsWritten) {
    const fs::path before = fs::current_path();
    // With the temporary folder as the current directory, a file written under a relative name
    // would show up in names(). The directory is restored before the check.
    fs::current_path(m_dir.path());
    {
        auto session = sessionWithArticles();
        session->close();
    }
    fs::current_path(before);
    EXPECT_EQ(names(), std::vector<std::string>{"list.txt"});
}

TEST_F(Session, ImportAppendsInFileOrderAndRemembersTheFile) {
    auto session = sessionWithArticles();
    // The same file imported twice gives each row twice in file order, and each import is
    // remembered, duplicates included.
    session->importFile(file("list.txt"));
    EXPECT_EQ(numbers(*session),
              (std::vector<std::string>{"300", "100", "200", "300", "100", "200"}));
    EXPECT_EQ(session->importedFiles(),
              (std::vector<std::string>{file("list.txt"), file("list.txt")}));
}

TEST_F(Session, ImportReportsTheBytesReadOfTheFileSize) {
    auto session = sessionWithArticles();
    const auto size = fs::file_size(file("list.txt"));
    RecordingProgress going;
    const ImportResult result = session->importFile(file("list.txt"), nullptr, &going);
    ASSERT_FALSE(going.positions.empty());
    // Progress is counted in bytes: the last report has both position and maximum at the file's
    // size.
    EXPECT_EQ(going.positions.back(), size);
    EXPECT_EQ(going.maxima.back(), size);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.rowsAdded, 3u);
    // sessionWithArticles already imported three rows, so 3 + 3 = 6.
    EXPECT_EQ(session->table().rowCount(), 6);
}

TEST_F(Session, AStoppedImportKeepsTheRowsReadSoFar) {
    std::string big;
    // 2000 copies of the three-article list give 6000 rows, enough for the import to report more
    // than once.
    for (int i = 0; i < 2000; ++i)
        big += priceList(kArticles);
    writeFile(file("big.txt"), big);
    auto session = sessionWithArticles();
    // stopAt 0 makes the very first report answer false.
    RecordingProgress stopping(0);
    const ImportResult result = session->importFile(file("big.txt"), nullptr, &stopping);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(stopping.reports(), 1u);
    EXPECT_GT(result.rowsAdded, 0u);
    // Rows read before the stop stay in the table. The count lies strictly between 0 and the 6000
    // in the file, so the stop happened mid-file.
    EXPECT_LT(result.rowsAdded, 6000u);
    EXPECT_EQ(session->table().rowCount(), 3 + static_cast<int>(result.rowsAdded));
}

TEST_F(Session, AMissingPriceListRaisesAndAddsNothing) {
    auto session = sessionWithArticles();
    // The failed import raises before adding anything, so the three rows from the fixture stay.
    EXPECT_ANY_THROW(session->importFile(file("missing.txt")));
    EXPECT_EQ(session->table().rowCount(), 3);
}

TEST_F(Session, SortByAFieldList) {
    auto session = sessionWithArticles();
    // The field name matches regardless of case ("nummer" for NUMMER), and false sorts descending:
    // 300, 200, 100.
    session->sort("nummer", false);
    EXPECT_EQ(numbers(*session), (std::vector<std::string>{"300", "200", "100"}));
    // Sorting by "Preis" raises.
    EXPECT_ANY_THROW(session->sort("Preis", true));
}

TEST_F(Session, DeleteRowsTakesIndexesInAnyOrderAndIgnoresTheRest) {
    auto session = sessionWithArticles();
    session->importFile(file("list.txt")); // 300 100 200 300 100 200
    // Rows are 0:300 1:100 2:200 3:300 4:100 5:200. The duplicate 4 counts once, 99 and -1 are
    // ignored, and rows 0, 2 and 4 go. That leaves rows 1, 3 and 5: 100, 300, 200.
    session->deleteRows({4, 0, 4, 99, -1, 2});
    EXPECT_EQ(numbers(*session), (std::vector<std::string>{"100", "300", "200"}));
    // After the delete the table's controls are enabled again.
    EXPECT_FALSE(session->table().controlsDisabled());
    // An empty index list changes nothing.
    session->deleteRows({});
    EXPECT_EQ(session->table().rowCount(), 3);
}

TEST_F(Session, ClearEmptiesTheTable) {
    auto session = sessionWithArticles();
    session->clear();
    EXPECT_EQ(session->table().rowCount(), 0);
    // Like deleteRows, clear leaves the controls enabled.
    EXPECT_FALSE(session->table().controlsDisabled());
}

// --- Export ------------------------------------------------------------------------

TEST_F(Session, CsvExportIsWrittenWithTheCommaAndReadBackByPython) {
    auto session = sessionWithArticles();
    RecordingProgress progress;
    const ExportOutcome outcome =
        session->exportTo(TExportFormat::efCSV, file("out.csv"), &progress);
    ASSERT_EQ(outcome.status, ExportStatus::Written) << outcome.message;
    // The first report names the format; the last position is the row count, 3.
    EXPECT_EQ(progress.texts.front(), "Exporting to CSV/Text...");
    EXPECT_EQ(progress.positions.back(), 3u);
    // Python's csv module reads the file as cp1252. rows[0] is the header, and rows[1][1] being
    // 300 shows the export keeps the table's file order.
    const ProgramResult read = runPython(
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='cp1252')))\n"
        "print(len(rows), len(rows[0]), rows[0][1], rows[1][1], rows[3][2], repr(rows[0][13]))\n",
        {file("out.csv")});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // 13 columns, each line ended by the separator.
    EXPECT_EQ(read.out, "4 14 NUMMER 300 Rohr DN 50 ''\n");
    // Only the target was added to the folder.
    EXPECT_EQ(names(), (std::vector<std::string>{"list.txt", "out.csv"}));
}

TEST_F(Session, AFormatWithoutExporterFailsWithItsMessage) {
    TExportClassRegistry classes = programExportClasses(m_automation);
    // Registering nullptr leaves XML without an exporter, so the export fails with the standard
    // message and creates no file.
    classes.registerClass(TExportFormat::efXML, nullptr);
    auto session = sessionWithArticles(classes);
    const ExportOutcome outcome = session->exportTo(TExportFormat::efXML, file("out.xml"));
    EXPECT_EQ(outcome.status, ExportStatus::Failed);
    EXPECT_EQ(outcome.message, exportNotAvailableMessage(TExportFormat::efXML));
    EXPECT_EQ(names(), std::vector<std::string>{"list.txt"});
}

// Regression: the window wrote the target directly, so an exporter that
// recorded an error after the rows left a partial file in place of the
// user's one.
TEST_F(Session, AnErrorRecordedAfterTheRowsKeepsTheOldTarget) {
    TExportClassRegistry classes = programExportClasses(m_automation);
    classes.registerClass(TExportFormat::efHTML, exportClassOf<ErrorAfterTheRowsExport>());
    auto session = sessionWithArticles(classes);
    writeFile(file("out.htm"), "the previous export");
    const ExportOutcome outcome = session->exportTo(TExportFormat::efHTML, file("out.htm"));
    EXPECT_EQ(outcome.status, ExportStatus::Failed);
    // The target itself could be written, so this is not a target error but an exporter error.
    EXPECT_FALSE(outcome.targetError);
    // The exporter writes to fileName(), which is not out.htm: out.htm keeps its old contents. The
    // message must still name out.htm.
    EXPECT_EQ(outcome.message, "Write error on " + file("out.htm")) << "names the stand-in";
    EXPECT_EQ(readFile(file("out.htm")), "the previous export");
    // The file the exporter wrote has been removed.
    EXPECT_EQ(names(), (std::vector<std::string>{"list.txt", "out.htm"}));
}

// Regression: running out of memory during an export was reported as
// "std::bad_alloc".
TEST_F(Session, OutOfMemoryIsSaidPlainlyAndKeepsTheOldTarget) {
    // Runs once with the error recorded through handleExportError and once with bad_alloc leaving
    // the exporter, expecting the same message each time.
    for (const bool recorded : {true, false}) {
        TExportClassRegistry classes = programExportClasses(m_automation);
        classes.registerClass(TExportFormat::efHTML,
                              recorded ? exportClassOf<OutOfMemoryExport<true>>()
                                       : exportClassOf<OutOfMemoryExport<false>>());
        auto session = sessionWithArticles(classes);
        writeFile(file("out.htm"), "the previous export");
        const ExportOutcome outcome = session->exportTo(TExportFormat::efHTML, file("out.htm"));
        EXPECT_EQ(outcome.status, ExportStatus::Failed);
        EXPECT_EQ(outcome.message, "Out of memory") << "recorded: " << recorded;
        EXPECT_EQ(readFile(file("out.htm")), "the previous export");
        EXPECT_EQ(names(), (std::vector<std::string>{"list.txt", "out.htm"}));
    }
}

// Regression: exporting over a price list read in the same session replaced
// the list by the export.
TEST_F(Session, AnImportedPriceListIsNeverTheTarget) {
    auto session = sessionWithArticles();
    const std::string before = readFile(file("list.txt"));
    // The hard link and the symbolic link both reach the imported list's own data.
    fs::create_hard_link(file("list.txt"), file("hard.csv"));
    fs::create_symlink(file("list.txt"), file("soft.csv"));
    for (const std::string& target : {file("list.txt"), file("hard.csv"), file("soft.csv")}) {
        // Each name is refused as a target error, and the message gives the name as given together
        // with the list's path.
        const ExportOutcome outcome = session->exportTo(TExportFormat::efCSV, target);
        EXPECT_EQ(outcome.status, ExportStatus::Failed) << target;
        EXPECT_TRUE(outcome.targetError);
        EXPECT_EQ(outcome.message,
                  "Cannot create file " + target + ": it is the price list " + file("list.txt"));
    }
    EXPECT_EQ(readFile(file("list.txt")), before);
    // The links themselves stay, and the list's contents are unchanged.
    EXPECT_EQ(names(), (std::vector<std::string>{"hard.csv", "list.txt", "soft.csv"}));
}

TEST_F(Session, ATargetInAMissingFolderFailsBeforeAnyProgress) {
    auto session = sessionWithArticles();
    RecordingProgress progress;
    const ExportOutcome outcome =
        session->exportTo(TExportFormat::efCSV, file("nowhere/out.csv"), &progress);
    EXPECT_EQ(outcome.status, ExportStatus::Failed);
    EXPECT_TRUE(outcome.targetError);
    EXPECT_EQ(outcome.message,
              "Cannot create file " + file("nowhere/out.csv") + ": No such file or directory");
    // The folder is checked before any export work, so no progress is reported.
    EXPECT_EQ(progress.reports(), 0u);
}

TEST_F(Session, TheWordExporterReachesTheRegistryOfTheExporterList) {
    // A separate registry with the recording server, so only this test's server can be started.
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry);
    PriceListSession session(programExportClasses(registry));
    session.openWithoutWorkingFile();
    session.importFile(file("list.txt"));
    // The recording server saves nothing, so the export cannot be written.
    const ExportOutcome outcome = session.exportTo(TExportFormat::efWord, file("out.doc"));
    // The exporter list built on `registry` started its server there, not the fixture's built-in
    // one.
    EXPECT_EQ(server.starts(), std::vector<std::string>{"Word.Application"});
    EXPECT_NE(outcome.status, ExportStatus::Written);
    // Since nothing was saved, the export is not Written and no out.doc appears.
    EXPECT_FALSE(fs::exists(file("out.doc")));
}

// Every format, stopped after its first row or failing on a device it cannot
// stream to, keeps the user's file and leaves nothing beside it.
struct FormatCase {
    const char* name;
    TExportFormat format;
    const char* extension;
    // Whether the format can write to a character device in place; formats without this must
    // refuse it.
    bool streams;
};

class SessionExport : public Session, public testing::WithParamInterface<FormatCase> {};

TEST_P(SessionExport, StoppedAfterTheFirstRowKeepsTheOldTarget) {
    auto session = sessionWithArticles();
    const std::string target = file(std::string("out") + GetParam().extension);
    writeFile(target, "the previous export");
    // stopAt 1 lets the first report pass and stops at the second, so at least two reports are
    // made.
    RecordingProgress progress(1);
    const ExportOutcome outcome = session->exportTo(GetParam().format, target, &progress);
    EXPECT_EQ(outcome.status, ExportStatus::Stopped) << outcome.message;
    EXPECT_GE(progress.reports(), 2u);
    EXPECT_EQ(readFile(target), "the previous export");
    EXPECT_EQ(names(), (std::vector<std::string>{"list.txt", fs::path(target).filename()}));
    // A stopped export leaves the table as it was.
    EXPECT_EQ(session->table().rowCount(), 3);

    // A second run without progress must then succeed and replace the old contents.
    const ExportOutcome again = session->exportTo(GetParam().format, target);
    EXPECT_EQ(again.status, ExportStatus::Written) << again.message;
    EXPECT_NE(readFile(target), "the previous export");
}

// Regression: `--export n --type excel` with n a character device exited 0
// and n was a workbook afterwards.
TEST_P(SessionExport, ACharacterDeviceIsStreamedToOrRefusedNeverReplaced) {
    const std::string device = file(std::string("device") + GetParam().extension);
    // Making a device node needs privileges; without them the test is skipped.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this process may not make device files: " << std::strerror(errno);
    auto session = sessionWithArticles();
    const ExportOutcome outcome = session->exportTo(GetParam().format, device);
    // Streaming formats write into the device; whole-file formats are refused with "not a regular
    // file".
    if (GetParam().streams) {
        EXPECT_EQ(outcome.status, ExportStatus::Written) << outcome.message;
    } else {
        EXPECT_EQ(outcome.status, ExportStatus::Failed);
        EXPECT_TRUE(outcome.targetError);
        EXPECT_NE(outcome.message.find("not a regular file"), std::string::npos) << outcome.message;
    }
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    // In both cases the device node must still be a character device.
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    // "device…" sorts before "list.txt".
    EXPECT_EQ(names(), (std::vector<std::string>{fs::path(device).filename(), "list.txt"}));
}

// Word and Excel each appear twice, once per extension. The lambda makes each case's name the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    Formats, SessionExport,
    testing::Values(FormatCase{"Csv", TExportFormat::efCSV, ".csv", true},
                    FormatCase{"Html", TExportFormat::efHTML, ".htm", true},
                    FormatCase{"Xml", TExportFormat::efXML, ".xml", true},
                    FormatCase{"WordRtf", TExportFormat::efWord, ".doc", false},
                    FormatCase{"WordDocx", TExportFormat::efWord, ".docx", false},
                    FormatCase{"ExcelXls", TExportFormat::efExcel, ".xls", false},
                    FormatCase{"ExcelXlsx", TExportFormat::efExcel, ".xlsx", false}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

} // namespace
