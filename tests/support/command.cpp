/*
 * Test helpers for shell work: run a command and collect its output and exit status, quote text as
 * one shell word, and find an executable office program among three fixed install paths.
 */
#include "support/command.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

CommandResult runShell(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        result.output.append(chunk, got);
    // A command ended by a signal, or a failed pclose, leaves exitCode at -1.
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// For example it's becomes 'it'\''s', and empty text becomes ''.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool isExecutable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

std::string findSoffice() {
    for (const char* path :
         {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"})
        if (isExecutable(path))
            return path;
    return {};
}

} // namespace testsupport
