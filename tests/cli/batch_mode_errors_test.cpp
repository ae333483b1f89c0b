// The built trelm-viewer in batch mode when something is wrong: one line on
// standard error, a non-zero exit code, and the target left as it was.

#include "batch_mode_fixture.h"
#include "price_list_generator.h"
#include "support/unprivileged.h"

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
                  "Cannot create file nowhere/out.csv: No such file or directory"},
        ErrorCase{"TargetIsADirectory",
                  {"--export", "folder.csv", "list.txt"},
                  kFailure,
                  "Cannot create file folder.csv: Is a directory"},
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

// Run as an unprivileged user: root may read any file.
TEST_F(BatchMode, UnreadablePriceListIsAccessDenied) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    ::chmod(file("list.txt").c_str(), 0);
    testsupport::openToEveryone(dir().path().string());
    testsupport::openToEveryone(file("home"));
    // The program's exit code, standard output and standard error, each
    // ended by a NUL, as the unprivileged child saw them.
    const auto seen = testsupport::runUnprivileged([&] {
        const ProgramResult result = run({"--export", "out.csv", "list.txt"});
        return std::to_string(result.exitCode) + '\0' + result.out + '\0' + result.err + '\0';
    });
    if (!seen)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    std::vector<std::string> parts;
    for (std::size_t at = 0, end; (end = seen->find('\0', at)) != std::string::npos; at = end + 1)
        parts.push_back(seen->substr(at, end - at));
    ASSERT_EQ(parts.size(), 3u) << *seen;
    ProgramResult result;
    result.exitCode = std::stoi(parts[0]);
    result.out = parts[1];
    result.err = parts[2];
    expectOneErrorLine(result, kFailure, "cannot read price list list.txt: File access denied");
    EXPECT_FALSE(fs::exists(file("out.csv")));
}

// A .xls workbook cannot hold more rows than BIFF8 holds; the import stops
// at the lines that pass the limit and the export is refused then (it was
// found only at the save, and said as a cell address; later only after the
// whole import), and the old file must stay.
TEST_F(BatchMode, RecordedExportErrorKeepsTheOldFile) {
    writePriceListFile(file("big.txt"), 65536, 5, false);
    writeFile(file("out.xls"), "old workbook");
    const ProgramResult result = run({"--export", "out.xls", "big.txt"});
    expectOneErrorLine(result, kFailure,
                       "export to out.xls failed: The table has more than 65,535 rows; an .xls "
                       "sheet holds 65,535 besides the title row: choose Excel 2007 (*.xlsx) or "
                       "CSV");
    EXPECT_EQ(readFile(file("out.xls")), "old workbook");
    EXPECT_EQ(allFiles(), (std::vector<std::string>{"big.txt", "home", "out.xls"}));
}

// The refusal comes at the rows that pass a sheet's limit, not after the
// whole import: a list named behind them, which cannot be read, is never
// reached; the limit of .xls also holds across lists.
TEST_F(BatchMode, SheetLimitRefusesTheExportBeforeTheListsBehindIt) {
    writePriceListFile(file("a.txt"), 40000, 5, false);
    writePriceListFile(file("b.txt"), 40000, 6, false);
    const ProgramResult result = run({"--export", "out.xls", "a.txt", "b.txt", "missing.txt"});
    expectOneErrorLine(result, kFailure,
                       "export to out.xls failed: The table has more than 65,535 rows; an .xls "
                       "sheet holds 65,535 besides the title row: choose Excel 2007 (*.xlsx) or "
                       "CSV");
    EXPECT_FALSE(fs::exists(file("out.xls")));
}

// Regression: a link to /proc/self/fd/1 given as the target, with standard
// output closed, was replaced by a regular file (as root the system's
// /dev/stdout went the same way). The link's file cannot be created: the
// export is refused with the reason, and the link stays.
TEST_F(BatchMode, LinkWhoseFileCannotBeCreatedIsRefusedAndStaysALink) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    fs::create_symlink("/proc/self/fd/1", file("out"));
    const ProgramResult result = runProgram(
        {"/bin/sh", "-c", "exec \"$0\" --export out --type csv list.txt >&-", TRELM_VIEWER_PATH},
        {"LC_ALL=C.UTF-8", "HOME=" + file("home"), "XDG_DATA_HOME=" + file("home")}, file("."));
    expectOneErrorLine(result, kFailure, "Cannot create file out (a link to /proc/self/fd/1): ");
    EXPECT_TRUE(fs::is_symlink(file("out")));
    EXPECT_EQ(fs::read_symlink(file("out")), "/proc/self/fd/1");
    EXPECT_EQ(namesIn(dir().path()), (std::vector<std::string>{"home", "list.txt", "out"}));
}

// A link whose file does not exist yet is written through: the file is
// created where the link points, the link stays.
TEST_F(BatchMode, DanglingLinkIsWrittenThrough) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    fs::create_directory(file("real"));
    fs::create_symlink("real/prices.csv", file("out.csv"));
    const ProgramResult result = run({"--export", "out.csv", "list.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(file("out.csv")));
    EXPECT_NE(readFile(file("real/prices.csv")).find("Schraube"), std::string::npos);
}

// Regression: a locale that is not installed fell back to the decimal point
// without a word.
TEST_F(BatchMode, UninstalledLocaleIsNamedOnceAndTheExportGoesOn) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    const ProgramResult result = run({"--export", "out.csv", "list.txt"}, {"LC_ALL=xx_YY.UTF-8"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "trelm-viewer: the locale xx_YY.UTF-8 (LC_ALL) is not installed; "
                          "numbers are read and written with the decimal point\n");
    EXPECT_TRUE(fs::exists(file("out.csv")));
    // An installed one says nothing.
    EXPECT_EQ(run({"--export", "again.csv", "list.txt"}, {"LC_ALL=C.UTF-8"}).err, "");
}

} // namespace
