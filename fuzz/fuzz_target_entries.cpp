// The command line's export target: whatever the arguments and whatever
// stands under the target's name, the batch mode never writes over one of
// its price lists, never replaces a directory, FIFO or device, leaves a
// failed target as it was and leaves no stand-in behind.

#include "cli/command_line.h"
#include "cli/run_command_line.h"
#include "fuzz_support.h"
#include "session/staging_cleanup.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzz::check;
using fuzz::message;
using fuzz::shown;

// Three articles, 128 characters a line.
std::string priceListBytes() {
    std::string list;
    for (const char* number : {"300", "100", "200"}) {
        std::string line = "BBN01" + std::string(number);
        line.resize(128, ' ');
        list += line + "\r\n";
    }
    return list;
}

// What stands under each name of the working directory before a run:
//   list.txt  the price list          t.csv  a regular file "old"
//   d.csv     a directory             p.xlsx a FIFO
//   l.csv     link to list.txt        h.doc  hard link to list.txt
//   g.html    dangling link           f      a regular file (f/x.csv: no folder)
//   n.xls     a character device (1, 3) when the process may make one
void prepare(const fs::path& dir, std::uint8_t options) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir / "sub");
    fuzz::writeScratchFile("run/list.txt", priceListBytes());
    fuzz::writeScratchFile("run/t.csv", "old");
    fuzz::writeScratchFile("run/f", "a file, not a folder");
    fs::create_directory(dir / "d.csv");
    ::mkfifo((dir / "p.xlsx").c_str(), 0600);
    fs::create_symlink("list.txt", dir / "l.csv");
    fs::create_hard_link(dir / "list.txt", dir / "h.doc");
    fs::create_symlink("gone", dir / "g.html");
    if (options & 1)
        ::mknod((dir / "n.xls").c_str(), S_IFCHR | 0666, makedev(1, 3));
}

struct Entry {
    fs::file_type type;
    std::string bytes; // regular files only
};

std::map<std::string, Entry> snapshot(const fs::path& dir) {
    std::map<std::string, Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        Entry entry{item.symlink_status().type(), {}};
        if (entry.type == fs::file_type::regular)
            entry.bytes = fuzz::readWholeFile(item.path().string());
        entries[fs::relative(item.path(), dir).string()] = entry;
    }
    return entries;
}

// A name the fuzzer may use: relative, inside the working directory.
std::string confined(std::string argument) {
    if (argument.starts_with("/") || argument.find("..") != std::string::npos)
        return "x";
    return argument;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Restores the working directory however the run ends.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& dir)
        : m_before(fs::current_path()) {
        fs::current_path(dir);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        fs::current_path(m_before, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path m_before;
};

} // namespace

void fuzzExportTarget(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t options = input.takeByte();
    // The arguments, one a line, always in batch mode.
    std::vector<std::string> arguments{"--export"};
    std::string rest(input.rest());
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find('\n', start), rest.size());
        arguments.push_back(confined(rest.substr(start, end - start)));
        start = end + 1;
    }
    if (arguments.size() > 12)
        arguments.resize(12);

    const fs::path dir = fs::path(fuzz::scratchDirectory()) / "run";
    prepare(dir, options);
    const std::map<std::string, Entry> before = snapshot(dir);

    WorkingDirectory inside(dir);
    // Whether the command line exports over one of its own price lists.
    bool overAnInput = false;
    std::string target;
    try {
        const CommandLine line = parseCommandLine(arguments);
        target = line.exportFileName;
        for (const std::string& priceList : line.priceLists)
            overAnInput = overAnInput || sameFile(priceList, target);
    } catch (const CommandLineError&) {
    }

    std::ostringstream out;
    std::ostringstream err;
    const std::optional<int> status = runCommandLine(arguments, out, err, false);
    const std::map<std::string, Entry> after = snapshot(dir);

    check(status && *status >= 0 && *status <= 2,
          message("exit status ", status ? *status : -1, " for ", shown(rest)));
    if (*status != 0)
        check(!err.str().empty() && err.str().find('\n') == err.str().size() - 1,
              message("not one error line: ", shown(err.str())));
    if (overAnInput)
        check(*status == 1, message("exported over its own price list ", shown(target)));
    for (const auto& [name, entry] : after)
        check(fs::path(name).filename().string().find(kStagedNamePrefix) > 1,
              message("left behind: ", shown(name), " for ", shown(rest)));
    for (const auto& [name, entry] : before) {
        const auto now = after.find(name);
        const bool special = entry.type == fs::file_type::directory ||
                             entry.type == fs::file_type::fifo ||
                             entry.type == fs::file_type::character;
        if (special)
            check(now != after.end() && now->second.type == entry.type,
                  message(shown(name), " was replaced for ", shown(rest)));
        if (*status != 0)
            check(now != after.end() && now->second.type == entry.type &&
                      now->second.bytes == entry.bytes,
                  message("a failed run changed ", shown(name), " for ", shown(rest)));
    }
}
