// bench_batch_memory: the batch mode's peak memory and its refusal of a list
// too long for a workbook, measured on the program itself: each run is a
// child process (trelm-viewer --export ...) whose peak resident memory the
// kernel reports when it ends (getrusage's ru_maxrss through wait4).
//
// - an export without --sort of 1,000,000 and 10,000,000 lines to each
//   format (target: under 64 MiB whatever the list's size); .xls, whose
//   sheet holds 65,535 rows, gets the list's first 65,535 lines;
// - the time to refuse an .xlsx export of a list longer than a sheet
//   (1,048,575 rows besides its titles), and the memory that takes.
//
//   bench_batch_memory [LINES ...] [--formats csv,html,xml,doc,docx,xls,xlsx]
//   (default 1000000 10000000, every format)

#include "price_list_generator.h"

#include <algorithm>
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

// The extensions named in a comma-separated list.
std::vector<std::string> splitFormats(const std::string& list) {
    std::vector<std::string> formats;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at)
            formats.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return formats;
}

constexpr long kXlsDataRows = 65535;
constexpr long kXlsxDataRows = 1048575;
constexpr double kTargetMiB = 64;

} // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    std::vector<std::string> formats = {"csv", "html", "xml", "doc", "docx", "xls", "xlsx"};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--formats" && i + 1 < argc)
            formats = splitFormats(argv[++i]);
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty())
        sizes = {1000000, 10000000};
    setenv("LC_ALL", "C.UTF-8", 1);
    const fs::path dir =
        fs::temp_directory_path() / ("trelm-bench-batch-memory-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("peak memory of the batch export without --sort (target < %.0f MiB)\n", kTargetMiB);
    for (const long lines : sizes) {
        const std::string list = (dir / "list.txt").string();
        writePriceListFile(list, std::uint64_t(lines), 1, false);
        const double fileMiB = double(fs::file_size(list)) / (1024.0 * 1024.0);
        for (const std::string& format : formats) {
            const std::string out = (dir / ("out." + format)).string();
            long rows = lines;
            std::string input = list;
            if (format == "xls" && lines > kXlsDataRows) {
                rows = kXlsDataRows;
                input = (dir / "first.txt").string();
                writePriceListFile(input, std::uint64_t(rows), 1, false);
            }
            if (format == "xlsx" && lines > kXlsxDataRows) {
                const ChildRun refused = runProgram({"--export", out, input});
                std::printf("%9ld lines (%.0f MiB): .xlsx export %s in %.2f s, peak %.1f MiB "
                            "(target < %.0f MiB%s)\n",
                            lines, fileMiB,
                            WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 1
                                ? "refused"
                                : "NOT REFUSED",
                            refused.seconds, refused.peakMiB, kTargetMiB,
                            refused.peakMiB < kTargetMiB ? "" : ", MISSED");
                continue;
            }
            const ChildRun run = runProgram({"--export", out, input});
            std::printf("%9ld lines: %-4s export %s in %6.2f s, peak %6.1f MiB (target < %.0f "
                        "MiB%s)\n",
                        rows, format.c_str(), run.status == 0 ? "written" : "FAILED", run.seconds,
                        run.peakMiB, kTargetMiB, run.peakMiB < kTargetMiB ? "" : ", MISSED");
            std::fflush(stdout);
            fs::remove(out);
            if (input != list)
                fs::remove(input);
        }
        fs::remove(list);
    }
    fs::remove_all(dir);
    return 0;
}
