/*
 * Drives runBatchExport in-process against a temporary folder holding one three-article price
 * list. The tests cover reading lists in the given order, the optional sort list, the CSV layout,
 * and decimal separators taken from the global FormatSettings. They also check progress reported
 * through a BatchProgress and the BatchError refusals for unusable targets. The fixture resets
 * FormatSettings before and after each test because the settings are process-wide. The CSV tests
 * read the output back through csvColumn, which splits on plain commas.
 */
#include "cli/batch_export.h"
#include "cli_test_support.h"
#include "db/format_settings.h"
#include "export/office/builtin_servers.h"
#include "session/program_exporters.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace clitest;

// One recorded call of BatchProgress::report.
struct Report {
    std::string caption;
    std::uint32_t position;
    std::uint32_t max;
};

// Keeps every report in order and counts finish calls, so the tests can check the first and last
// positions and that finish comes exactly once, also when the export fails.
class RecordingProgress : public BatchProgress {
public:
    void report(const std::string& caption, std::uint32_t position, std::uint32_t max) override {
        reports.push_back({caption, position, max});
    }
    void finish() override { ++finished; }

    std::vector<Report> reports;
    int finished = 0;
};

// The numbers are out of order (300, 100, 200) so that file order and sorted order differ. The
// prices are in hundredths, so 1250 and 1999 are written as 12.5 and 19.99.
const std::vector<Article> kArticles = {
    {"300", "Winkel verzinkt", 1250, 1999},
    {"100", "Schraube M6x40", 5, 10},
    {"200", "Rohr DN 50", 99999, 123456},
};

class BatchExport : public testing::Test {
protected:
    // Starts from default settings in case an earlier test left a comma separator behind.
    void SetUp() override {
        setFormatSettings(FormatSettings());
        writeFile(m_dir.file("list.txt"), priceList(kArticles));
    }
    void TearDown() override { setFormatSettings(FormatSettings()); }

    std::string file(const std::string& name) const { return m_dir.file(name); }
    // Sorted because directory_iterator yields entries in no fixed order.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }
    BatchExportRequest csvRequest(std::vector<std::string> priceLists) const {
        BatchExportRequest request;
        request.priceLists = std::move(priceLists);
        request.fileName = file("out.csv");
        request.format = TExportFormat::efCSV;
        return request;
    }
    // The cell of column `column` (0-based, grid order) in every data line.
    std::vector<std::string> csvColumn(int column) const {
        std::vector<std::string> cells;
        const std::vector<std::string> lines = linesOf(readFile(file("out.csv")));
        // Starts at 1 to skip the header line.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string line = lines[i];
            for (int skip = 0; skip < column; ++skip)
                line.erase(0, line.find(',') + 1);
            cells.push_back(line.substr(0, line.find(',')));
        }
        return cells;
    }

private:
    TempDir m_dir;
};

TEST_F(BatchExport, WritesTheGridColumnsWithCommasInFileOrder) {
    runBatchExport(csvRequest({file("list.txt")}), nullptr);
    const std::vector<std::string> lines = linesOf(readFile(file("out.csv")));
    ASSERT_EQ(lines.size(), 4u);
    // Every line, the header included, ends with a trailing comma after the last column.
    EXPECT_EQ(lines[0], "BBN,NUMMER,BEZEICHNUNG,GRUNDPREIS,UVP,INFO,EAN,WARENGRUPPE,"
                        "VERPACKUNGSEINHEIT,RABATTGRUPPE,MWST,LEER,ZUSATZ,");
    EXPECT_EQ(lines[1], "BBN01,300,Winkel verzinkt,12.5,19.99,A,4006381333931,12,10,3,1,,Stk,");
    // Without a sort list, rows keep the file's order.
    EXPECT_EQ(csvColumn(1), (std::vector<std::string>{"300", "100", "200"}));
}

TEST_F(BatchExport, PriceListsAreImportedInOrderAndTwiceWhenNamedTwice) {
    writeFile(file("second.txt"), priceList({{"900", "Ventil", 1, 2}}));
    runBatchExport(csvRequest({file("second.txt"), file("list.txt"), file("second.txt")}), nullptr);
    EXPECT_EQ(csvColumn(1), (std::vector<std::string>{"900", "300", "100", "200", "900"}));
}

TEST_F(BatchExport, SortListOrdersTheRowsBeforeTheExport) {
    // Each case pairs a sort list with the expected order of NUMMER. Columns are comma-separated
    // and matched without regard to case. A leading '!' sorts descending: by UVP that gives
    // 1234.56, 19.99, 0.1, which is 200, 300, 100. By grundpreis ascending it gives 0.05, 12.5,
    // 999.99, which is 100, 300, 200.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Nummer,Bezeichnung", {"100", "200", "300"}},
        {"!UVP", {"200", "300", "100"}},
        {"grundpreis", {"100", "300", "200"}},
    };
    for (const auto& [sortList, order] : cases) {
        BatchExportRequest request = csvRequest({file("list.txt")});
        request.sortList = sortList;
        runBatchExport(request, nullptr);
        EXPECT_EQ(csvColumn(1), order) << sortList;
    }
}

TEST_F(BatchExport, PricesUseTheDecimalSeparatorOfTheSettings) {
    FormatSettings comma;
    comma.decimalSeparator = ',';
    comma.thousandSeparator = '.';
    setFormatSettings(comma);
    runBatchExport(csvRequest({file("list.txt")}), nullptr);
    const std::vector<std::string> lines = linesOf(readFile(file("out.csv")));
    ASSERT_EQ(lines.size(), 4u);
    // A value holding the separator is quoted.
    EXPECT_EQ(lines[1],
              "BBN01,300,Winkel verzinkt,\"12,5\",\"19,99\",A,4006381333931,12,10,3,1,,Stk,");
}

// `max` is the total row count of 3 from the start, and positions run from 0 up to 3.
TEST_F(BatchExport, ProgressRunsFromZeroToAllRowsAndIsFinishedOnce) {
    RecordingProgress progress;
    runBatchExport(csvRequest({file("list.txt")}), &progress);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.front().position, 0u);
    EXPECT_EQ(progress.reports.back().position, 3u);
    for (const Report& report : progress.reports) {
        EXPECT_EQ(report.max, 3u);
        EXPECT_EQ(report.caption, "Exporting to CSV/Text...");
    }
    EXPECT_EQ(progress.finished, 1);
}

TEST_F(BatchExport, MissingPriceListWritesNothing) {
    // A stale out.csv is put in place first to prove that a failed export leaves it untouched and
    // leaves no extra file beside it.
    writeFile(file("out.csv"), "old");
    RecordingProgress progress;
    try {
        runBatchExport(csvRequest({file("list.txt"), file("missing.txt")}), &progress);
        FAIL() << "exported without the second price list";
    } catch (const BatchError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read price list " + file("missing.txt") + ": File not found");
    }
    EXPECT_EQ(readFile(file("out.csv")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"list.txt", "out.csv"}));
    // The export ran over the first list's rows while the second was still
    // to come, and ended with the failure.
    for (const Report& report : progress.reports)
        EXPECT_LE(report.position, 3u);
    EXPECT_EQ(progress.finished, 1);
}

TEST_F(BatchExport, TargetInAMissingDirectoryFailsBeforeAnyImport) {
    // The price list is missing too: the target's folder is checked first.
    BatchExportRequest request = csvRequest({file("missing.txt")});
    request.fileName = file("nowhere/out.csv");
    RecordingProgress progress;
    try {
        runBatchExport(request, &progress);
        FAIL() << "exported into a missing directory";
    } catch (const BatchError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + request.fileName + ": No such file or directory");
    }
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(BatchExport, PriceListAsTargetFailsBeforeAnyImportAndStays) {
    const std::string before = readFile(file("list.txt"));
    fs::create_symlink(file("list.txt"), file("link.csv"));
    // The price list is refused as a target both by its own path and through a symlink to it, and
    // its content must stay the same.
    for (const std::string& target : {file("list.txt"), file("link.csv")}) {
        BatchExportRequest request = csvRequest({file("list.txt")});
        request.fileName = target;
        try {
            runBatchExport(request, nullptr);
            ADD_FAILURE() << "exported over its own price list through " << target;
        } catch (const BatchError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + target +
                                                     ": it is the price list " + file("list.txt"));
        }
    }
    EXPECT_EQ(readFile(file("list.txt")), before);
}

TEST_F(BatchExport, DirectoryAsTargetFailsBeforeAnyImport) {
    fs::create_directory(file("out.csv"));
    // The price list is missing, so a message naming the directory shows that the target is
    // checked first.
    BatchExportRequest request = csvRequest({file("missing.txt")});
    try {
        runBatchExport(request, nullptr);
        FAIL() << "exported onto a directory";
    } catch (const BatchError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + file("out.csv") + ": Is a directory");
    }
}

TEST_F(BatchExport, TouchesNoWorkingFile) {
    const fs::path before = fs::current_path();
    // Moves the working directory into the temporary folder, so any file the export created under
    // a relative name would show up in names().
    fs::current_path(file("."));
    runBatchExport(csvRequest({file("list.txt")}), nullptr);
    fs::current_path(before);
    EXPECT_EQ(names(), (std::vector<std::string>{"list.txt", "out.csv"}));
}

TEST_F(BatchExport, EveryFormatHasAnExporter) {
    AutomationRegistry servers = builtInServerRegistry();
    const TExportClassRegistry registry = programExportClasses(servers);
    // Each built-in format, created through a registry built from the built-in automation servers,
    // must yield an exporter even with a null argument.
    for (TExportFormat format : {TExportFormat::efWord, TExportFormat::efExcel,
                                 TExportFormat::efHTML, TExportFormat::efCSV, TExportFormat::efXML})
        EXPECT_NE(registry.create(format, nullptr), nullptr);
}

} // namespace
