// bench_batch_memory: the batch mode's peak memory and its refusal of a list
// too long for a workbook, measured on the program itself: each run is a
// child process (trelm-viewer --export ...) whose peak resident memory the
// kernel reports when it ends (getrusage's ru_maxrss through wait4).
//
// - a CSV export without --sort of 1,000,000 and 10,000,000 lines
//   (target: under 64 MB whatever the list's size);
// - the time to refuse an .xlsx export of the longest list (a sheet holds
//   1,048,575 rows besides its titles), and the memory that takes.
//
//   bench_batch_memory [LINES ...]     (default 1000000 10000000)

#include "price_list_generator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ChildRun {
    int status = -1;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs the program with `arguments`, its output to /dev/null.
ChildRun runProgram(const std::vector<std::string>& arguments) {
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TRELM_VIEWER_PATH));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stderr);
        execv(TRELM_VIEWER_PATH, argv.data());
        _exit(127);
    }
    rusage usage{};
    wait4(child, &run.status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0; // KiB on Linux
    return run;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {1000000, 10000000};
    setenv("LC_ALL", "C.UTF-8", 1);
    const fs::path dir =
        fs::temp_directory_path() / ("trelm-bench-batch-memory-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "out.csv").string();
    const std::string workbook = (dir / "out.xlsx").string();
    for (const long lines : sizes) {
        const std::string list = (dir / "list.txt").string();
        writePriceListFile(list, std::uint64_t(lines), 1, false);
        const double fileMiB = double(fs::file_size(list)) / (1024.0 * 1024.0);
        const ChildRun csv = runProgram({"--export", out, list});
        std::printf("%9ld lines (%.0f MiB): CSV export %s in %.2f s, peak %.1f MiB "
                    "(target < 64 MiB%s)\n",
                    lines, fileMiB, csv.status == 0 ? "written" : "FAILED", csv.seconds,
                    csv.peakMiB, csv.peakMiB < 64 ? "" : ", MISSED");
        if (lines > 1048575) {
            const ChildRun xlsx = runProgram({"--export", workbook, list});
            std::printf("%9ld lines: .xlsx export %s in %.2f s, peak %.1f MiB\n", lines,
                        WIFEXITED(xlsx.status) && WEXITSTATUS(xlsx.status) == 1 ? "refused"
                                                                                : "NOT REFUSED",
                        xlsx.seconds, xlsx.peakMiB);
        }
        fs::remove(list);
        fs::remove(out);
    }
    fs::remove_all(dir);
    return 0;
}
