// The built trelm-viewer in batch mode on a full disk: a file-size limit
// (ulimit -f, with SIGXFSZ ignored, so every write past it fails with EFBIG
// as on a full disk, also for root) in the shell that starts the program.
// Every format fails with exactly one line on standard error in one
// wording, "Cannot write file <target>: <the system's reason>", and leaves
// the old target as it was.

#include "batch_mode_fixture.h"
#include "cli/run_command_line.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

// 64 blocks of 512 bytes: 32 KB, far less than any export of the price list.
constexpr int kFileSizeBlocks = 64;

struct FullDiskCase {
    const char* name;
    const char* target;
};

class BatchModeFullDisk : public BatchMode, public testing::WithParamInterface<FullDiskCase> {
protected:
    void SetUp() override {
        std::vector<Article> articles;
        for (int i = 0; i < 3000; ++i)
            articles.push_back({std::to_string(100000 + i), "Artikel Nummer " + std::to_string(i),
                                1000 + i, 2000 + i});
        writeFile(file("list.txt"), priceList(articles));
        writeFile(file(GetParam().target), "old export");
    }

    // The program with `arguments` under the file-size limit.
    ProgramResult runOnFullDisk(const std::vector<std::string>& arguments) const {
        std::vector<std::string> shell = {
            "/bin/sh", "-c",
            "trap '' XFSZ; ulimit -f " + std::to_string(kFileSizeBlocks) + "; exec \"$0\" \"$@\"",
            TRELM_VIEWER_PATH};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        return runProgram(shell,
                          {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8", "HOME=" + file("home"),
                           "XDG_DATA_HOME=" + file("home/.local/share"), "TMPDIR=" + file("")},
                          dir().path().string());
    }
};

TEST_P(BatchModeFullDisk, PrintsExactlyOneLineWithTheReasonAndKeepsTheOldFile) {
    const ProgramResult result = runOnFullDisk({"--export", GetParam().target, "list.txt"});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_EQ(result.err, std::string("trelm-viewer: Cannot write file ") + GetParam().target +
                              ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(readFile(file(GetParam().target)), "old export");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BatchModeFullDisk,
    testing::Values(FullDiskCase{"Csv", "out.csv"}, FullDiskCase{"Html", "out.htm"},
                    FullDiskCase{"Xml", "out.xml"}, FullDiskCase{"Xlsx", "out.xlsx"},
                    FullDiskCase{"Xls", "out.xls"}, FullDiskCase{"Docx", "out.docx"},
                    FullDiskCase{"Doc", "out.doc"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
