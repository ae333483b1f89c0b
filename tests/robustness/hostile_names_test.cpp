// Names that are not plain files: a directory, a FIFO without a writer or
// reader, a dangling symbolic link, given as a price list, as the working
// file and as an export target. Each gives the defined error or result within
// a deadline (a FIFO must not block the program), and none replaces what
// stands under the name.

#include "export_formats.h"
#include "import/in_out_error.h"
#include "import/table_import_sink.h"
#include "robustness_support.h"
#include "table/working_file.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace robustness {
namespace {

constexpr unsigned kDeadlineSeconds = 20;

// What importing `name` raised ("" when nothing) and how many rows it added.
struct ImportOutcome {
    std::string error;
    int rows = 0;
};

ImportOutcome importName(const std::string& name) {
    PriceListTable prices;
    ImportOutcome outcome;
    try {
        importFile(prices.table(), name, nullptr, '.');
    } catch (const EInOutError& error) {
        outcome.error = error.what();
    }
    outcome.rows = prices.table().rowCount();
    EXPECT_FALSE(prices.table().controlsDisabled()) << "the import left the controls suspended";
    return outcome;
}

TEST(HostileNames, directoryAsPriceListIsRefused) {
    TempDir dir;
    const ImportOutcome outcome = importName(dir.path().string());
    EXPECT_EQ(outcome.error, "File access denied");
    EXPECT_EQ(outcome.rows, 0);
}

TEST(HostileNames, danglingLinkAsPriceListIsNotFound) {
    TempDir dir;
    fs::create_symlink(dir.file("gone.txt"), dir.file("link.txt"));
    const ImportOutcome outcome = importName(dir.file("link.txt"));
    EXPECT_EQ(outcome.error, "File not found");
    EXPECT_EQ(outcome.rows, 0);
}

TEST(HostileNames, fifoAsPriceListIsReadOnceItsWriterComes) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // In a child: an import that waits for ever would hang the test, not
    // fail it. The writer's open returns once the import opened the FIFO
    // for reading; it writes one line and goes.
    const int status = runInChild(
        [&] {
            std::thread writer(
                [&] { std::ofstream(dir.file("fifo"), std::ios::binary) << "0000001A1\r\n"; });
            const ImportOutcome outcome = importName(dir.file("fifo"));
            writer.join();
            return outcome.error.empty() && outcome.rows == 1 ? 0 : 1;
        },
        kDeadlineSeconds);
    EXPECT_EQ(status, 0) << "1: wrong outcome; -14: the import blocked";
}

TEST(HostileNames, directoryAsWorkingFileFailsTheOpen) {
    TempDir dir;
    fs::create_directory(dir.file("TD.csv"));
    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName(dir.file("TD.csv"));
    try {
        table.open();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.what(), "Cannot open file " + dir.file("TD.csv"));
    }
    EXPECT_FALSE(table.active());
    EXPECT_TRUE(fs::is_directory(dir.file("TD.csv")));
}

TEST(HostileNames, fifoAsWorkingFileFailsTheOpenAndStays) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("TD.csv").c_str(), 0600), 0);
    const int status = runInChild(
        [&] {
            TCsvDataSet table;
            setupPriceListTable(table);
            table.setFileName(dir.file("TD.csv"));
            try {
                table.open();
            } catch (const EFOpenError& error) {
                return error.what() == "Cannot open file " + dir.file("TD.csv") && !table.active()
                           ? 0
                           : 1;
            }
            return 2;
        },
        kDeadlineSeconds);
    EXPECT_EQ(status, 0) << "1: wrong error; 2: opened; -14: the open blocked";
    EXPECT_TRUE(fs::is_fifo(dir.file("TD.csv")));
}

TEST(HostileNames, danglingLinkAsWorkingFileOpensEmptyAndSaves) {
    TempDir dir;
    fs::create_symlink(dir.file("gone.csv"), dir.file("TD.csv"));
    {
        TCsvDataSet table;
        setupPriceListTable(table);
        table.setFileName(dir.file("TD.csv"));
        table.open();
        EXPECT_EQ(table.rowCount(), 0);
        importFile(table, dir.write("prices.txt", trelmLine("4711", "Schraube") + "\r\n"), nullptr,
                   '.');
        table.close();
    }
    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName(dir.file("TD.csv"));
    table.open();
    EXPECT_EQ(table.rowCount(), 1);
}

class HostileExportTarget : public testing::TestWithParam<ExportFormat> {};

TEST_P(HostileExportTarget, directoryIsRefusedAndStays) {
    PriceListGrid prices(3);
    const std::string target = prices.dir().file("export" + GetParam().extension);
    fs::create_directory(target);
    EXPECT_FALSE(prices.exportTo(GetParam(), target));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_P(HostileExportTarget, fifoWithoutReaderEndsWithoutBlocking) {
    PriceListGrid prices(3);
    const std::string target = prices.dir().file("export" + GetParam().extension);
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    // The streaming formats write into an existing FIFO and fail at once
    // without a reader; the Word and Excel formats, which save whole files,
    // refuse it. Either way the run ends, fails and leaves the FIFO.
    const int status = runInChild(
        [&] {
            if (prices.exportTo(GetParam(), target))
                return 1;
            return fs::is_fifo(target) ? 0 : 2;
        },
        kDeadlineSeconds);
    EXPECT_EQ(status, 0) << "1: success without a reader; 2: the FIFO was replaced; "
                            "-14: the export blocked";
}

TEST_P(HostileExportTarget, danglingLinkGetsTheExport) {
    PriceListGrid prices(3);
    const std::string target = prices.dir().file("export" + GetParam().extension);
    fs::create_symlink(prices.dir().file("gone"), target);
    EXPECT_TRUE(prices.exportTo(GetParam(), target));
    EXPECT_GT(fs::file_size(target), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileExportTarget, testing::ValuesIn(exportFormats()),
                         [](const testing::TestParamInfo<ExportFormat>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace robustness
