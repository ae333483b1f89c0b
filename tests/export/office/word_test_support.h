#pragma once

#include "support/command.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <string>

// Helpers of the word document tests: what tests/support shares, a folder's
// listing and reading a part of a zip archive.

using testsupport::isExecutable;
using testsupport::readFile;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

// The names of the entries in the directory, sorted, separated by blanks.
std::string listing(const TempDir& dir);

// Runs a shell command, returns its standard output; exitCode receives the
// exit status (or -1 when it did not end normally).
inline std::string runCommand(const std::string& command, int& exitCode) {
    const testsupport::CommandResult result = testsupport::runShell(command);
    exitCode = result.exitCode;
    return result.output;
}

// The content of one member of a zip archive; throws std::runtime_error
// when the archive or the member is missing.
std::string readZipMember(const std::string& archive, const std::string& member);
