#pragma once

#include "support/command.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace xmltest {

using testsupport::CommandResult;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Runs a shell command, collecting stdout and stderr.
inline CommandResult runCommand(const std::string& command) {
    return testsupport::runShell(command + " 2>&1");
}

// The lines joined, each ending in CR LF (the last one too).
inline std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace xmltest
