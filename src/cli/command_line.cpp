/*
 * Turns the program's arguments into a CommandLine in two passes. The first pass is a scan that
 * sorts each argument into a price list, a toolkit option or one of the four value options. The
 * second pass checks which mode those add up to. The scan stops early for help and version, and it
 * collects values into local optionals so that a repeated option can be detected. The mode is
 * decided only after the whole scan, since --export anywhere changes what every other option
 * means; format, sort list and code page are then checked, and each failure leaves as
 * CommandLineError.
 */
#include "cli/command_line.h"

#include "import/trelm_layout.h"
#include "session/export_type.h"
#include "table/csv_error.h"
#include "table/sort_order.h"

#include <string_view>

namespace {

// Appended to every usage error, so each message ends by pointing at the help text.
constexpr std::string_view kSeeHelp = " (see trelm-viewer --help)";

// A value option: its name and where the parsed value goes.
struct ValueOption {
    std::string_view name;
    // Points at one of parseCommandLine's local optionals; a value already present there means the
    // option was given twice.
    std::optional<std::string>* value;
};

[[noreturn]] void usageError(const std::string& text) {
    throw CommandLineError(text + std::string(kSeeHelp));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// Builds the allowed names from the price-list layout's columns and lets the table's sort-list
// parser do the checking; both of its failure kinds become CommandLineError, so callers see a
// single exception type.
void checkPriceListSortList(const std::string& sortList) {
    std::vector<std::string> columnNames;
    for (const TrelmColumn& column : kTrelmColumns)
        columnNames.emplace_back(column.name);
    try {
        // The table's separator is the comma.
        parseSortList(sortList, true, ',', columnNames, "--sort");
    } catch (const ERangeError&) {
        // A range error is reported as too many fields, with the count taken from the layout's
        // columns.
        throw CommandLineError("--sort: Sort failed. The list names more than " +
                               std::to_string(columnNames.size()) + " fields");
    } catch (const ECsvDataSetError& error) {
        throw CommandLineError(error.what());
    }
}

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    CommandLine line;
    std::optional<std::string> exportFileName;
    std::optional<std::string> typeName;
    std::optional<std::string> sortList;
    std::optional<std::string> codePageName;
    const ValueOption valueOptions[] = {{"--export", &exportFileName},
                                        {"--type", &typeName},
                                        {"--sort", &sortList},
                                        {"--codepage", &codePageName}};
    std::vector<std::string> toolkitOptions;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Everything after "--" is a price list even when it begins with '-', so a file named "-x"
        // can still be given.
        if (argument == "--") {
            line.priceLists.insert(line.priceLists.end(), arguments.begin() + i + 1,
                                   arguments.end());
            break;
        }
        // Acts at once, so a bad option later on the line does not turn --help into a usage error.
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLineAction::ShowHelp;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLineAction::ShowVersion;
            return line;
        }
        // Anything not starting with '-', and a lone "-", is a price list.
        if (!startsWith(argument, "-") || argument == "-") {
            line.priceLists.push_back(argument);
            continue;
        }
        // Single-dash arguments are set aside rather than refused here: only the export mode
        // refuses them, and the mode is known only after the whole scan.
        if (!startsWith(argument, "--")) {
            toolkitOptions.push_back(argument);
            continue;
        }

        // For "--sort=Nummer" the name is "--sort"; without '=', npos makes substr take the whole
        // argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : valueOptions)
            if (candidate.name == name)
                option = &candidate;
        if (!option)
            usageError("unrecognized option '" + std::string(name) + "'");
        if (option->value->has_value())
            usageError("option " + std::string(name) + " given twice");
        // With '=', the value may be empty ("--export="), which is refused later for --export;
        // without '=', the next argument is consumed whatever it looks like, and i skips over it.
        if (equals != std::string::npos) {
            *option->value = argument.substr(equals + 1);
        } else {
            if (i + 1 == arguments.size())
                usageError("option " + std::string(name) + " needs a value");
            *option->value = arguments[++i];
        }
    }

    // Without --export the other value options have nothing to act on, so each one is a usage
    // error instead of being ignored.
    if (!exportFileName) {
        if (typeName)
            usageError("option --type needs --export");
        if (sortList)
            usageError("option --sort needs --export");
        if (codePageName)
            usageError("option --codepage needs --export");
        line.action = CommandLineAction::OpenWindow;
        return line;
    }

    line.action = CommandLineAction::Export;
    // Only the first toolkit option is named in the message.
    if (!toolkitOptions.empty())
        usageError("unrecognized option '" + toolkitOptions.front() + "'");
    if (exportFileName->empty())
        usageError("option --export needs a file name");
    line.exportFileName = *exportFileName;
    // The target's extension is consulted only when --type is absent.
    if (typeName) {
        const std::optional<TExportFormat> format = exportFormatOfTypeName(*typeName);
        if (!format)
            usageError("unknown export type '" + *typeName + "', use " + exportTypeNameList());
        line.exportFormat = *format;
    } else {
        const std::optional<TExportFormat> format = exportFormatOfFileName(line.exportFileName);
        if (!format)
            usageError("cannot tell the export type from the name '" + line.exportFileName +
                       "', give --type " + exportTypeNameList());
        line.exportFormat = *format;
    }
    // Checked here, before any price list is read, so a bad --sort ends with the usage exit code.
    if (sortList) {
        checkPriceListSortList(*sortList);
        line.sortList = sortList;
    }
    if (codePageName) {
        const std::optional<CodePage> codePage = codePageFromOption(*codePageName);
        if (!codePage)
            usageError("unknown code page '" + *codePageName +
                       "', use auto, 1252, 850, 437, utf-8 or iso-8859-15");
        line.codePage = *codePage;
    }
    return line;
}
