// Nothing is lost when a write fails: a working file that cannot be saved (no
// space left, a directory part that is a file) leaves the old file and the
// rows in memory; a failed export leaves the old target and the rows; a
// program killed in the middle of an export leaves no half-written target.
// The failures are provoked in ways that stop root too: a file-size limit
// (writes fail with EFBIG as on a full disk) and a path through a file.

#include "export_formats.h"
#include "import/table_import_sink.h"
#include "robustness_support.h"
#include "table/working_file.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace robustness {
namespace {

// Enough rows to write well past the file-size limit below.
constexpr int kRows = 3000;
constexpr rlim_t kFileSizeLimit = 16 * 1024;

std::string priceList(int rows) {
    std::string file;
    for (int i = 0; i < rows; ++i)
        file += trelmLine(std::to_string(200000 + i), "Zeile " + std::to_string(i)) + "\r\n";
    return file;
}

TEST(FailedSave, noSpaceLeftKeepsTheOldWorkingFileAndTheRows) {
    PriceListTable prices;
    prices.table().close();
    const std::string old = "B0,4700,alt\r\n";
    prices.dir().write("TD.csv", old);
    prices.reopen();
    importFile(prices.table(), prices.dir().write("prices.txt", priceList(kRows)), nullptr, '.');
    ASSERT_EQ(prices.table().rowCount(), kRows + 1);
    {
        FileSizeLimit full(kFileSizeLimit);
        EXPECT_THROW(prices.table().close(), EFCreateError);
    }
    EXPECT_EQ(readFile(prices.workingFile()), old);
    EXPECT_TRUE(prices.table().active());
    EXPECT_EQ(prices.table().rowCount(), kRows + 1);
    EXPECT_EQ(namesIn(prices.dir().path()), (std::vector<std::string>{"TD.csv", "prices.txt"}))
        << "a temporary file was left behind";

    // With room again the same table saves every row.
    prices.table().close();
    prices.reopen();
    EXPECT_EQ(prices.table().rowCount(), kRows + 1);
}

TEST(FailedSave, directoryPartThatIsAFileKeepsTheRows) {
    TempDir dir;
    dir.write("plain", "a file, not a directory");
    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName(dir.file("plain") + "/TD.csv");
    table.open();
    importFile(table, dir.write("prices.txt", priceList(3)), nullptr, '.');
    try {
        table.close();
        ADD_FAILURE() << "the save succeeded";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.what(), "Cannot create file " + dir.file("plain") + "/TD.csv");
    }
    EXPECT_TRUE(table.active());
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(readFile(dir.file("plain")), "a file, not a directory");
    table.setSavesChanges(false); // let the table go without another attempt
}

class FailedExport : public testing::TestWithParam<ExportFormat> {};

TEST_P(FailedExport, noSpaceLeftKeepsTheOldTargetAndTheRows) {
    PriceListGrid prices(kRows);
    const std::string target = prices.dir().file("export" + GetParam().extension);
    prices.dir().write("export" + GetParam().extension, "the previous export");
    const auto before = namesIn(prices.dir().path());
    {
        FileSizeLimit full(kFileSizeLimit);
        EXPECT_FALSE(prices.exportTo(GetParam(), target)) << "a failed export reported success";
    }
    EXPECT_EQ(readFile(target), "the previous export");
    EXPECT_EQ(prices.table().rowCount(), kRows);
    EXPECT_EQ(namesIn(prices.dir().path()), before) << "a temporary file was left behind";

    // With room again the export succeeds and replaces the old file.
    EXPECT_TRUE(prices.exportTo(GetParam(), target));
    EXPECT_NE(readFile(target), "the previous export");
}

TEST_P(FailedExport, directoryPartThatIsAFileFailsWithoutWriting) {
    PriceListGrid prices(3);
    prices.dir().write("plain", "a file, not a directory");
    const auto before = namesIn(prices.dir().path());

    EXPECT_FALSE(
        prices.exportTo(GetParam(), prices.dir().file("plain") + "/export" + GetParam().extension));
    EXPECT_EQ(readFile(prices.dir().file("plain")), "a file, not a directory");
    EXPECT_EQ(namesIn(prices.dir().path()), before);
    EXPECT_EQ(prices.table().rowCount(), 3);
}

TEST_P(FailedExport, killedInTheMiddleLeavesTheOldTarget) {
    PriceListGrid prices(kRows);
    const std::string target = prices.dir().file("export" + GetParam().extension);
    prices.dir().write("export" + GetParam().extension, "the previous export");

    // The child exports and is killed (SIGKILL: no handler, no cleanup) when
    // half of the rows are written.
    const int status = runInChild(
        [&] {
            prices.exportTo(GetParam(), target, [](std::uint64_t position, std::uint64_t max) {
                if (position == max / 2)
                    std::raise(SIGKILL);
                return true;
            });
            return 0;
        },
        120);

    EXPECT_EQ(status, -SIGKILL);
    EXPECT_EQ(readFile(target), "the previous export");
}

TEST_P(FailedExport, killedWhileWritingTheFileLeavesTheOldTarget) {
    PriceListGrid prices(kRows);
    const std::string target = prices.dir().file("export" + GetParam().extension);
    prices.dir().write("export" + GetParam().extension, "the previous export");

    // The child runs with a file-size limit and SIGXFSZ at its default
    // action: the kernel kills it in the very write that crosses the limit,
    // in the middle of the output file.
    const int status = runInChild(
        [&] {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = kFileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            prices.exportTo(GetParam(), target);
            return 0;
        },
        120);

    EXPECT_EQ(status, -SIGXFSZ);
    EXPECT_EQ(readFile(target), "the previous export");
}

INSTANTIATE_TEST_SUITE_P(Formats, FailedExport, testing::ValuesIn(exportFormats()),
                         [](const testing::TestParamInfo<ExportFormat>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace robustness
