#pragma once

#include "base/code_pages.h"
#include "base/file_error.h"
#include "export/export_class.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of trelm-viewer:
//
//   trelm-viewer [PRICELIST ...]                          the window
//   trelm-viewer --export FILE [--type TYPE] [--sort FIELDLIST] [--codepage CP] [PRICELIST ...]
//   trelm-viewer --help | -h
//   trelm-viewer --version
//
// Options with a value take it from the next argument or after '='
// ("--export=out.xlsx"); the next argument is taken as the value even when
// it begins with '-'. "--" ends the options: every argument after it is a
// price list. "-" alone is a price list name. --help and --version act as
// soon as they are met; arguments after them are not looked at.
//
// Other arguments that begin with a single '-' ("-platform", "-style") are
// the window toolkit's own options: the window mode leaves them to it, the
// batch mode refuses them. Unknown "--" options are refused in both modes.

// What the command line asks for.
enum class CommandLineAction {
    OpenWindow,  // no --export: the window imports the arguments that name files
    ShowHelp,    // --help or -h
    ShowVersion, // --version
    Export,      // --export: import and export without a window
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::OpenWindow;
    // Export only: the target file and its format (from --type, else from the
    // target's extension).
    std::string exportFileName;
    TExportFormat exportFormat = TExportFormat::efCSV;
    // Export only: the sort list of --sort, checked against the price-list
    // columns; nullopt without --sort.
    std::optional<std::string> sortList;
    // Export only: the code page of the price lists (--codepage
    // auto|1252|850|437|utf-8, letter case ignored); Automatic by default.
    CodePage codePage = CodePage::Automatic;
    // The arguments that are not options, in order.
    std::vector<std::string> priceLists;
};

// A command line that cannot be carried out: an unknown option, a missing or
// bad value, an option given twice, an export type that cannot be told.
// what() is one line without the program's name.
class CommandLineError : public FileError {
public:
    explicit CommandLineError(const std::string& message)
        : FileError(message) {}
};

// Reads the arguments that follow the program's name. Raises CommandLineError.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// Raises CommandLineError when sortList is not a sort list of the price-list
// table: names of its columns separated by commas, letter case ignored, each
// optionally preceded by '!' for the reverse direction ("Nummer,!UVP").
void checkPriceListSortList(const std::string& sortList);
