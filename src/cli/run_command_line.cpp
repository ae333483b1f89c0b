/*
 * Carries out the parsed command line. Usage errors become exit code 2, the window mode hands
 * control back as nullopt, and help and version are printed. The export mode sets up number
 * formatting, builds a BatchExportRequest and runs it. Every error reaches the error stream as one
 * line prefixed with the program name, through reportError, which also returns the exit code so
 * each failure path is a single return.
 */
#include "cli/run_command_line.h"

#include "cli/batch_export.h"
#include "cli/command_line.h"
#include "cli/number_locale.h"
#include "cli/terminal_progress.h"
#include "db/format_settings.h"
#include "session/export_type.h"

#include <iostream>
#include <unistd.h>
#include <vector>

#ifndef TRELM_VERSION
#define TRELM_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgramName = "trelm-viewer";

// Flushed so the message is out before the caller ends the process with the returned code.
int reportError(std::ostream& err, const std::string& message, int exitCode) {
    err << kProgramName << ": " << message << '\n' << std::flush;
    return exitCode;
}

} // namespace

std::string helpText() {
    return "Usage: trelm-viewer [PRICELIST ...]\n"
           "       trelm-viewer --export FILE [--type TYPE] [--sort FIELDLIST] [--codepage CP]\n"
           "                    [PRICELIST ...]\n"
           "\n"
           "Shows supplier price lists in the Trelm format in a sortable grid and exports\n"
           "them to Word, Excel, HTML, CSV or XML.\n"
           "\n"
           "Without --export the window opens and imports every PRICELIST that names an\n"
           "existing file. With --export no window opens: the price lists are imported in\n"
           "order and the grid, all 13 columns, is written to FILE.\n"
           "\n"
           "Options:\n"
           "  --export FILE      export to FILE and exit\n"
           "  --type TYPE        the export format: " +
           exportTypeNameList() +
           ".\n"
           "                     Without it the format follows FILE's extension:\n"
           "                     .doc .docx .rtf word, .xls .xlsx excel, .htm .html html,\n"
           "                     .csv .txt csv (comma separated), .xml xml\n"
           "  --sort FIELDLIST   sort the rows before the export by the listed columns,\n"
           "                     separated by commas, e.g. \"Nummer,Bezeichnung\"; a leading\n"
           "                     '!' reverses a column, e.g. \"!UVP\"\n"
           "  --codepage CP      the code page of the price lists: auto (the default:\n"
           "                     recognised from each file's bytes), 1252, 850, 437,\n"
           "                     utf-8 or iso-8859-15 (also cp1252, windows-1252, latin1,\n"
           "                     cp850, cp437, utf8, latin9); what the recognition\n"
           "                     guessed or the import lost is said in one warning line\n"
           "  -h, --help         show this help and exit\n"
           "      --version      show the version and exit\n"
           "  --                 the arguments that follow are price lists\n"
           "\n"
           "Exit status: 0 done, 1 a price list could not be read or the export failed\n"
           "(FILE is then left as it was), 2 a bad command line.\n";
}

std::string versionText() {
    return std::string(kProgramName) + " " + TRELM_VERSION + "\n";
}

std::optional<int> runCommandLine(std::span<const std::string> arguments, std::ostream& out,
                                  std::ostream& err, bool showProgress) {
    CommandLine line;
    try {
        line = parseCommandLine(arguments);
    } catch (const CommandLineError& error) {
        return reportError(err, error.what(), kExitUsage);
    }

    switch (line.action) {
    case CommandLineAction::OpenWindow:
        // Nothing is printed; the caller starts the window with the arguments as they are.
        return std::nullopt;
    case CommandLineAction::ShowHelp:
        out << helpText() << std::flush;
        return kExitSuccess;
    case CommandLineAction::ShowVersion:
        out << versionText() << std::flush;
        return kExitSuccess;
    case CommandLineAction::Export:
        break;
    }

    // Must come before runBatchExport, which reads and writes price fields with this decimal
    // separator; only the batch mode reaches this point.
    setFormatSettings(formatSettingsFromEnvironment());
    // Only a notice: the export still runs, with the decimal point.
    if (const std::string warning = uninstalledLocaleWarning(); !warning.empty())
        err << "trelm-viewer: " << warning << '\n' << std::flush;
    BatchExportRequest request;
    request.priceLists = std::move(line.priceLists);
    request.sortList = std::move(line.sortList);
    request.codePage = line.codePage;
    request.fileName = std::move(line.exportFileName);
    request.format = line.exportFormat;
    // Built even when progress is not shown; it writes nothing until report() is called, and
    // finish() then writes nothing either.
    TerminalProgress progress(err);
    try {
        runBatchExport(request, showProgress ? &progress : nullptr);
    } catch (const std::exception& error) {
        return reportError(err, error.what(), kExitFailure);
    }
    return kExitSuccess;
}

std::optional<int> runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // Skips argv[0], the program's name; with argc 0 the range is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Progress is shown only on the real standard error when it is a terminal, so a redirected or
    // substituted err stream gets error lines alone.
    const bool showProgress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    return runCommandLine(arguments, out, err, showProgress);
}
