// The built trelm-viewer in batch mode when something is wrong: one line on
// standard error, a non-zero exit code, and the target left as it was.

#include "batch_mode_fixture.h"
#include "price_list_generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace clitest;

constexpr int kFailure = 1;
constexpr int kUsage = 2;

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
};

class BatchModeError : public BatchMode, public testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override {
        writeFile(file("list.txt"), priceList(threeArticles()));
        fs::create_directory(file("folder"));
        fs::create_directory(file("folder.csv"));
        writeFile(file("out.csv"), "old export");
    }
};

TEST_P(BatchModeError, PrintsOneLineExitsNonZeroAndWritesNothing) {
    const ErrorCase& c = GetParam();
    const std::vector<std::string> before = allFiles();
    const ProgramResult result = run(c.arguments);
    expectOneErrorLine(result, c.exitCode, c.message);
    EXPECT_EQ(readFile(file("out.csv")), "old export");
    EXPECT_EQ(allFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    BatchMode, BatchModeError,
    testing::Values(
        ErrorCase{"MissingPriceList",
                  {"--export", "out.csv", "missing.txt"},
                  kFailure,
                  "cannot read price list missing.txt: File not found"},
        ErrorCase{"LaterPriceListMissing",
                  {"--export", "out.csv", "list.txt", "missing.txt"},
                  kFailure,
                  "cannot read price list missing.txt: File not found"},
        ErrorCase{"PriceListIsADirectory",
                  {"--export", "out.csv", "folder"},
                  kFailure,
                  "cannot read price list folder: File access denied"},
        ErrorCase{"TargetDirectoryMissing",
                  {"--export", "nowhere/out.csv", "list.txt"},
                  kFailure,
                  "export to nowhere/out.csv failed: Cannot create file nowhere/out.csv: No "
                  "such file or directory"},
        ErrorCase{"TargetIsADirectory",
                  {"--export", "folder.csv", "list.txt"},
                  kFailure,
                  "cannot write folder.csv: Is a directory"},
        ErrorCase{"UnknownExtension",
                  {"--export", "out.pdf", "list.txt"},
                  kUsage,
                  "cannot tell the export type from the name 'out.pdf'"},
        ErrorCase{"UnknownType",
                  {"--export", "out.csv", "--type", "pdf", "list.txt"},
                  kUsage,
                  "unknown export type 'pdf'"},
        ErrorCase{
            "UnknownOption", {"--exprot", "out.csv"}, kUsage, "unrecognized option '--exprot'"},
        ErrorCase{"ExportWithoutFile", {"list.txt", "--export"}, kUsage, "needs a value"},
        ErrorCase{"SortByUnknownColumn",
                  {"--export", "out.csv", "--sort", "Preis", "list.txt"},
                  kUsage,
                  "--sort: Sort failed. Invalid field name in list: Preis"},
        ErrorCase{"SortWithoutExport",
                  {"--sort", "Nummer", "list.txt"},
                  kUsage,
                  "option --sort needs --export"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST_F(BatchMode, UnreadablePriceListIsAccessDenied) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    writeFile(file("list.txt"), priceList(threeArticles()));
    ::chmod(file("list.txt").c_str(), 0);
    expectOneErrorLine(run({"--export", "out.csv", "list.txt"}), kFailure,
                       "cannot read price list list.txt: File access denied");
    EXPECT_FALSE(fs::exists(file("out.csv")));
}

// The spreadsheet refuses to save a .xls workbook with more rows than BIFF8
// holds; the exporter records that error, and the old file must stay.
TEST_F(BatchMode, RecordedExportErrorKeepsTheOldFile) {
    writePriceListFile(file("big.txt"), 65536, 5, false);
    writeFile(file("out.xls"), "old workbook");
    const ProgramResult result = run({"--export", "out.xls", "big.txt"});
    expectOneErrorLine(result, kFailure, "export to out.xls failed: ");
    EXPECT_EQ(readFile(file("out.xls")), "old workbook");
    EXPECT_EQ(allFiles(), (std::vector<std::string>{"big.txt", "home", "out.xls"}));
}

} // namespace
