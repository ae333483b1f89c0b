#pragma once

#include <string>

namespace testsupport {

struct CommandResult {
    int exitCode = -1; // the exit status; -1 when the command did not end normally
    std::string output;
};

// Runs `command` with the shell and collects its standard output (add 2>&1
// to the command for its standard error too).
CommandResult runShell(const std::string& command);

// `text` quoted as one shell word.
std::string shellQuote(const std::string& text);

// Whether `path` names a file this process may execute.
bool isExecutable(const std::string& path);

// The installed LibreOffice program (soffice), or "" when there is none.
std::string findSoffice();

} // namespace testsupport
