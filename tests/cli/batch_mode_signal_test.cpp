// Regression: SIGINT, SIGTERM and SIGHUP in the middle of an export left the
// stand-in (about 200 MB for a CSV export; two files for .docx) in the
// target's folder for ever. The built program is signalled while its export
// runs: it must end by that signal, leave the old target as it was and
// nothing beside it.
//
// The signal must come before the export ends, whatever the machine's
// speed. The program reports its progress when its standard error is a
// terminal, so here it is a pseudo-terminal whose output the test has
// stopped (as Ctrl+S stops a terminal): the export's first report waits in
// its write for as long as the output stays stopped, with the stand-in
// open. The test signals the program once it waits there.

#include "batch_mode_fixture.h"
#include "price_list_generator.h"
#include "session/staging_cleanup.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace clitest;

constexpr std::uint64_t kRows = 20000;

struct SignalCase {
    const char* name;
    int signalNumber;
    const char* target;
};

// A pseudo-terminal with its output stopped: what the program writes to it
// waits until the test lets it go or the program is signalled.
class HeldTerminal {
public:
    HeldTerminal() {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        // The program gets the terminal as its standard error only.
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        m_held = ::tcflow(m_slave, TCOOFF) == 0;
    }
    ~HeldTerminal() {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    HeldTerminal(const HeldTerminal&) = delete;
    HeldTerminal& operator=(const HeldTerminal&) = delete;

    bool held() const { return m_held; }
    int terminal() const { return m_slave; }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_held = false;
};

// Starts the program with `arguments` in `workDir`, its standard error the
// terminal `terminal`, its other output discarded.
pid_t startProgram(const std::vector<std::string>& arguments, const std::string& workDir,
                   int terminal) {
    std::vector<std::string> argv{TRELM_VIEWER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(terminal, STDERR_FILENO);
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

// The text that a thread of process `pid` waits to write to its standard
// error, or "" when none does. /proc tells the system call a thread is in
// (its number, then the arguments: descriptor, buffer, size) and lets a
// parent read its child's memory.
std::string textWaitingForStandardError(pid_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : fs::directory_iterator(process + "/task", error)) {
        std::ifstream in(task.path() / "syscall");
        std::string number, descriptor, buffer, size;
        in >> number >> descriptor >> buffer >> size;
        if (number != std::to_string(SYS_write) || descriptor != "0x2")
            continue;
        std::string text(std::min<std::size_t>(std::stoull(size, nullptr, 16), 200), '\0');
        const int memory = ::open((process + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        if (memory < 0)
            return "(its memory cannot be read)";
        const ssize_t got =
            ::pread(memory, text.data(), text.size(), off_t(std::stoull(buffer, nullptr, 16)));
        ::close(memory);
        text.resize(got > 0 ? std::size_t(got) : 0);
        return text.empty() ? "(its memory cannot be read)" : text;
    }
    return {};
}

// Waits until process `pid` waits to write to its standard error and gives
// what it waits to write; "" when the process ended first (its status then
// in `status`). The deadline is a guard only.
std::string waitForAReport(pid_t pid, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return {};
        const std::string text = textWaitingForStandardError(pid);
        if (!text.empty())
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// Starts the program exporting big.txt to `target` in `workDir`, its
// standard error on the held `terminal`, and waits until the export waits
// in its first progress report. Gives the child, or -1 with the reason in
// `failure` (the child is then gone).
pid_t startHeldExport(const std::string& target, const std::string& workDir,
                      const HeldTerminal& terminal, std::string& failure) {
    if (!terminal.held()) {
        failure = "no pseudo-terminal";
        return -1;
    }
    const pid_t child = startProgram({"--export", target, "big.txt"}, workDir, terminal.terminal());
    if (child <= 0) {
        failure = "fork failed";
        return -1;
    }
    int status = 0;
    const std::string report = waitForAReport(child, status);
    // A progress line begins with a carriage return (written on its own:
    // standard error is unbuffered); the program's other words do not.
    if (report.starts_with("\r"))
        return child;
    failure = report.empty() ? "the export never reported its progress to the terminal"
                             : "the program waits to write \"" + report + "\", not a report";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

// The names in `dir` that are stand-ins of process `pid`.
std::vector<std::string> standInsOf(const fs::path& dir, pid_t pid) {
    const std::string prefix = stagedNamePrefix(pid);
    std::vector<std::string> names;
    for (const std::string& name : namesIn(dir))
        if (name.starts_with(prefix))
            names.push_back(name);
    return names;
}

class BatchModeSignal : public BatchMode, public testing::WithParamInterface<SignalCase> {};

TEST_P(BatchModeSignal, LeavesTheOldTargetAndNoStandIn) {
    writePriceListFile(file("big.txt"), kRows, 11, false);
    writeFile(file(GetParam().target), "the previous export");
    const std::vector<std::string> before = allFiles();

    HeldTerminal terminal;
    std::string failure;
    const pid_t child = startHeldExport(GetParam().target, file("."), terminal, failure);
    ASSERT_GT(child, 0) << failure;
    EXPECT_EQ(standInsOf(dir().path(), child).size(), 1u) << "the export runs on its stand-in";
    ::kill(child, GetParam().signalNumber);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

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
    HeldTerminal terminal;
    std::string failure;
    const pid_t child = startHeldExport("out.csv", file("."), terminal, failure);
    ASSERT_GT(child, 0) << failure;
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(standInsOf(dir().path(), child).size(), 1u) << "the killed run left its stand-in";

    writeFile(file("small.txt"), priceList(threeArticles()));
    const ProgramResult result = run({"--export", "small.csv", "small.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(allFiles(), (std::vector<std::string>{"big.txt", "home", "small.csv", "small.txt"}));
}

} // namespace
