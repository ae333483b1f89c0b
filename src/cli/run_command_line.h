#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

// The program's command line before any window exists (command_line.h has
// the syntax). The help and the version go to `out`; errors go to `err` as
// one line "trelm-viewer: <what went wrong>".
//
// Exit codes:
inline constexpr int kExitSuccess = 0; // help, version, or the export written
inline constexpr int kExitFailure = 1; // a price list could not be read, the export failed
inline constexpr int kExitUsage = 2;   // a bad command line

// Carries out the command line of main(argc, argv) and gives the process's
// exit code, or nullopt when the window should start (no --export, --help
// or --version; the window then takes the arguments as they are). The
// export's progress goes to `err` when `err` is std::cerr and standard
// error is a terminal.
std::optional<int> runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

// The same for the arguments after the program's name; `showProgress` says
// whether the export's progress goes to `err`.
std::optional<int> runCommandLine(std::span<const std::string> arguments, std::ostream& out,
                                  std::ostream& err, bool showProgress);

// The text of --help and of --version, each ending with a line break.
std::string helpText();
std::string versionText();
