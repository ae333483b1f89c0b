// Regression: SIGINT, SIGTERM and SIGHUP in the middle of an export left the
// stand-in (about 200 MB for a CSV export; two files for .docx) in the
// target's folder for ever. The built program is signalled while its
// stand-in is being written: it must end by that signal, leave the old
// target as it was and nothing beside it.

#include "batch_mode_fixture.h"
#include "price_list_generator.h"
#include "session/staging_cleanup.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace clitest;

// Enough rows that the export runs for a good part of a second.
constexpr std::uint64_t kRows = 300000;

struct SignalCase {
    const char* name;
    int signalNumber;
    const char* target;
};

// Starts the program with `arguments` in `workDir`, its output discarded.
pid_t startProgram(const std::vector<std::string>& arguments, const std::string& workDir) {
    std::vector<std::string> argv{TRELM_VIEWER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (::chdir(workDir.c_str()) != 0)
            ::_exit(126);
        std::vector<char*> pointers;
        for (std::string& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    return child;
}

// Whether a stand-in of process `pid`, or a writer's temporary beside it,
// holds bytes in `dir`.
bool standInIsBeingWritten(const fs::path& dir, pid_t pid) {
    const std::string prefix = stagedNamePrefix(pid);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && entry.file_size(error) > 0)
            return true;
    }
    return false;
}

class BatchModeSignal : public BatchMode, public testing::WithParamInterface<SignalCase> {};

TEST_P(BatchModeSignal, LeavesTheOldTargetAndNoStandIn) {
    writePriceListFile(file("big.txt"), kRows, 11, false);
    writeFile(file(GetParam().target), "the previous export");
    const std::vector<std::string> before = allFiles();

    const pid_t child = startProgram({"--export", GetParam().target, "big.txt"}, file("."));
    ASSERT_GT(child, 0);
    bool signalled = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child)
            break;
        if (standInIsBeingWritten(dir().path(), child)) {
            ::kill(child, GetParam().signalNumber);
            signalled = true;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!signalled) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the export ended before its stand-in was seen; more rows are needed";
    }

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signalNumber);
    EXPECT_EQ(readFile(file(GetParam().target)), "the previous export");
    EXPECT_EQ(allFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchModeSignal,
                         testing::Values(SignalCase{"CsvInterrupted", SIGINT, "out.csv"},
                                         SignalCase{"CsvTerminated", SIGTERM, "out.csv"},
                                         SignalCase{"CsvHungUp", SIGHUP, "out.csv"},
                                         SignalCase{"DocxTerminated", SIGTERM, "out.docx"},
                                         SignalCase{"RtfInterrupted", SIGINT, "out.doc"},
                                         SignalCase{"XlsxHungUp", SIGHUP, "out.xlsx"}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return info.param.name;
                         });

// A run killed outright cannot clean up; the next export into the folder
// removes what it left.
TEST_F(BatchMode, TheNextRunRemovesWhatAKilledRunLeft) {
    writePriceListFile(file("big.txt"), kRows, 11, false);
    const pid_t child = startProgram({"--export", "out.csv", "big.txt"}, file("."));
    ASSERT_GT(child, 0);
    int status = 0;
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline && !killed) {
        if (::waitpid(child, &status, WNOHANG) == child)
            break;
        if (standInIsBeingWritten(dir().path(), child)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(killed) << "the export ended before its stand-in was seen";
    ASSERT_NE(allFiles(), (std::vector<std::string>{"big.txt", "home"}))
        << "the killed run left nothing to clean up";

    writeFile(file("small.txt"), priceList(threeArticles()));
    const ProgramResult result = run({"--export", "small.csv", "small.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(allFiles(), (std::vector<std::string>{"big.txt", "home", "small.csv", "small.txt"}));
}

} // namespace
