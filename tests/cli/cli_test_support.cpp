/*
 * Builds fixed-width Trelm price-list lines from Article values and runs other programs through
 * posix_spawn, capturing their output. trelmLine pads or cuts each field with left and right and
 * checks the 128-byte total, and priceList ends each line with CR LF. runProgram copies the
 * environment into a map, applies the changes, spawns the child with standard output and error
 * redirected into files of a temporary directory, and reads them after waitpid. runPython builds a
 * python3 command line for runProgram, and linesOf splits captured text into lines.
 */
#include "cli_test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace clitest {

namespace {

// Cuts to width, then pads with spaces on the right: "Stk" at width 12 becomes "Stk" and nine
// spaces.
std::string left(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// Keeps the last width characters or pads on the left: 1999 at width 7 with '0' becomes "0001999",
// and 123456789 becomes "3456789".
std::string right(const std::string& text, std::size_t width, char pad) {
    return text.size() >= width ? text.substr(text.size() - width)
                                : std::string(width - text.size(), pad) + text;
}

} // namespace

std::string trelmLine(const Article& article) {
    std::string line;
    line += left("BBN01", 7);
    line += left(article.nummer, 11);
    line += left(article.bezeichnung, 29);
    line += left(article.ean, 13);
    line += "A";
    line += right(std::to_string(article.warengruppe), 2, ' ');
    line += right("10", 4, ' ');
    line += "3";
    line += "1";
    line += right(std::to_string(article.grundpreisCents), 7, '0');
    line += right(std::to_string(article.uvpCents), 7, '0');
    line += left("", 33);
    line += left("Stk", 12);
    // The fields above add up to 7+11+29+13+1+2+4+1+1+7+7+33+12 = 128 whatever the article holds,
    // so this throws only when a width is changed.
    if (line.size() != 128)
        throw std::logic_error("a Trelm line has 128 characters");
    return line;
}

std::string priceList(const std::vector<Article>& articles) {
    std::string text;
    for (const Article& article : articles)
        text += trelmLine(article) + "\r\n";
    return text;
}

ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& workDir) {
    // The environment: the process's, changed as asked.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        // Keyed by name but storing the whole "NAME=value" text, so entries pass to the child
        // unchanged. The map hands them on sorted by name.
        variables[text.substr(0, equals)] = text;
    }
    for (const std::string& change : environment) {
        const std::size_t equals = change.find('=');
        // A bare name removes the variable. Erasing a name that is not set does nothing.
        if (equals == std::string::npos)
            variables.erase(change);
        else
            variables[change.substr(0, equals)] = change;
    }
    std::vector<std::string> envTexts;
    for (const auto& [name, text] : variables)
        envTexts.push_back(text);
    // envp and args point into envTexts and argTexts, so those vectors must live and stay
    // unresized until posix_spawn returns.
    std::vector<char*> envp;
    for (std::string& text : envTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argTexts = argv;
    std::vector<char*> args;
    for (std::string& text : argTexts)
        args.push_back(text.data());
    args.push_back(nullptr);

    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With standard input on /dev/null, a child that reads it gets end-of-file at once instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));

    int status = 0;
    // Retries only when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramResult result;
    // A child killed by signal 9 reports 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

ProgramResult runPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv);
}

// Example: "a\r\nb\n" gives {"a", "b"}, "\n\n" gives two empty lines, and "" gives none.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace clitest
