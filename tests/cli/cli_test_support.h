#pragma once

// Shared pieces of the command-line tests: a temporary directory, Trelm
// lines with chosen values, and a runner for other programs (the built
// trelm-viewer, the system's Python readers) that captures their output.

#include "support/files.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with
// everything in it by the destructor.
using TempDir = testsupport::TempDir;

using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

// One article of a hand-made price list.
struct Article {
    std::string nummer;
    std::string bezeichnung;
    std::int64_t grundpreisCents = 0;
    std::int64_t uvpCents = 0;
    std::string ean = "4006381333931";
    int warengruppe = 12;
};

// The article as one 128-character Trelm line (no line break): BBN "BBN01",
// the given NUMMER, BEZEICHNUNG, EAN, WARENGRUPPE and prices (hundredths,
// 7 digits), the other fields fixed.
std::string trelmLine(const Article& article);

// The articles as a price list, each line ended by CR LF.
std::string priceList(const std::vector<Article>& articles);

struct ProgramResult {
    int exitCode = -1; // the exit status; 128 + signal number when killed
    std::string out;
    std::string err;
};

// Runs argv[0] (a path) with argv, in the directory `workDir` ("" for the
// current one), with the process's environment changed by `environment`
// ("NAME=value" sets, "NAME" alone removes). Standard input is /dev/null.
// Throws std::runtime_error when the program cannot be started.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         const std::string& workDir = {});

// Runs `script` with the system's Python (/usr/bin/python3, which sees the
// readers installed from Debian packages), the arguments following it as
// sys.argv[1:].
ProgramResult runPython(const std::string& script, const std::vector<std::string>& arguments);

// The lines of `text`, split at "\n" ("\r" before it dropped); no empty last
// line for text that ends with a line break.
std::vector<std::string> linesOf(const std::string& text);

} // namespace clitest
