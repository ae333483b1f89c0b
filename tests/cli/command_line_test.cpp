/*
 * Checks parseCommandLine against tables of argument lists. Accepted lists must give the expected
 * action and price lists, and for Export also the file name, format and sort list. Rejected lists
 * must throw a CommandLineError whose text holds a given fragment on a single line. A separate
 * test maps each --codepage spelling to its CodePage and checks the default. Each case's name
 * becomes the gtest case name, so names must be unique identifiers.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct AcceptedCase {
    const char* name;
    Args arguments;
    CommandLineAction action;
    std::string exportFileName;
    TExportFormat format;
    // Left empty when no --sort is given. Otherwise it holds the list as written, letter case and
    // a leading "!" included.
    std::optional<std::string> sortList;
    Args priceLists;
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, GivesActionFileFormatSortAndPriceLists) {
    const AcceptedCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.priceLists, c.priceLists);
    // The export fields are compared only for Export, so the values given for them in OpenWindow,
    // ShowHelp and ShowVersion cases are not checked.
    if (c.action == CommandLineAction::Export) {
        EXPECT_EQ(line.exportFileName, c.exportFileName);
        EXPECT_EQ(line.exportFormat, c.format);
        EXPECT_EQ(line.sortList, c.sortList);
    }
}

using enum CommandLineAction;
using enum TExportFormat;

// In ToolkitOptions the "-platform" option is dropped while its value stays among the price lists.
// --type overrides the extension, and letter case counts in neither. After "--", even option-like
// words are price lists. "--help", "-h" and "--version" win over any later argument, even an
// unknown one or --export without a value, and price lists seen before them are kept.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, AcceptedCommandLine,
    testing::Values(
        AcceptedCase{"NoArgumentsOpensTheWindow", {}, OpenWindow, "", efCSV, {}, {}},
        AcceptedCase{"FilesOnlyOpenTheWindow",
                     {"a.txt", "b.txt"},
                     OpenWindow,
                     "",
                     efCSV,
                     {},
                     {"a.txt", "b.txt"}},
        // The toolkit takes its own options; their values are skipped by the
        // window because they name no file.
        AcceptedCase{"ToolkitOptionsAreLeftToTheWindow",
                     {"-platform", "offscreen", "a.txt"},
                     OpenWindow,
                     "",
                     efCSV,
                     {},
                     {"offscreen", "a.txt"}},
        AcceptedCase{"ExportTypeFromXlsxExtension",
                     {"--export", "out.xlsx", "list.txt"},
                     Export,
                     "out.xlsx",
                     efExcel,
                     {},
                     {"list.txt"}},
        AcceptedCase{"ExportValueAfterEquals",
                     {"--export=out.csv", "l.txt"},
                     Export,
                     "out.csv",
                     efCSV,
                     {},
                     {"l.txt"}},
        AcceptedCase{"OptionsAfterPriceLists",
                     {"a.txt", "--export", "o.html", "b.txt"},
                     Export,
                     "o.html",
                     efHTML,
                     {},
                     {"a.txt", "b.txt"}},
        AcceptedCase{"TypeOverridesTheExtension",
                     {"--export", "out.xlsx", "--type", "csv"},
                     Export,
                     "out.xlsx",
                     efCSV,
                     {},
                     {}},
        AcceptedCase{"TypeIgnoresLetterCase",
                     {"--type=XML", "--export", "out.dat"},
                     Export,
                     "out.dat",
                     efXML,
                     {},
                     {}},
        AcceptedCase{"ExtensionIgnoresLetterCase",
                     {"--export", "OUT.DOCX"},
                     Export,
                     "OUT.DOCX",
                     efWord,
                     {},
                     {}},
        AcceptedCase{"SortListIsKept",
                     {"--export", "o.csv", "--sort", "!UVP"},
                     Export,
                     "o.csv",
                     efCSV,
                     "!UVP",
                     {}},
        AcceptedCase{"SortListOfTwoNamesInAnyCase",
                     {"--export", "o.csv", "--sort=nummer,BEZEICHNUNG"},
                     Export,
                     "o.csv",
                     efCSV,
                     "nummer,BEZEICHNUNG",
                     {}},
        AcceptedCase{"DoubleDashEndsTheOptions",
                     {"--export", "o.csv", "--", "--sort", "-x.txt"},
                     Export,
                     "o.csv",
                     efCSV,
                     {},
                     {"--sort", "-x.txt"}},
        AcceptedCase{
            "DashAloneIsAPriceList", {"--export", "o.csv", "-"}, Export, "o.csv", efCSV, {}, {"-"}},
        AcceptedCase{
            "ValueMayBeginWithADash", {"--export", "-out.csv"}, Export, "-out.csv", efCSV, {}, {}},
        AcceptedCase{"HelpActsAtOnce", {"--help", "--bogus"}, ShowHelp, "", efCSV, {}, {}},
        AcceptedCase{"ShortHelp", {"a.txt", "-h"}, ShowHelp, "", efCSV, {}, {"a.txt"}},
        AcceptedCase{
            "VersionActsAtOnce", {"--version", "--export"}, ShowVersion, "", efCSV, {}, {}}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

struct RejectedCase {
    const char* name;
    Args arguments;
    // Compared as a substring, so the full message may hold more text around it.
    std::string message; // a part of the error's text
};

class RejectedCommandLine : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedCommandLine, RaisesOneLineNamingTheFault) {
    const RejectedCase& c = GetParam();
    try {
        parseCommandLine(c.arguments);
        // Reached only when no CommandLineError was thrown.
        FAIL() << "accepted";
    } catch (const CommandLineError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // The message must fit on one line, so it may contain no newline.
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

// A missing --export value and an empty one give different messages. NoExtension shows that a dot
// in a directory name gives no type. A toolkit option accepted without --export is rejected with
// it. Sort errors carry the "--sort: " prefix, and the longest list names 14 fields, one more than
// the 13 the table has.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RejectedCommandLine,
    testing::Values(
        RejectedCase{"UnknownLongOption", {"--bogus", "a.txt"}, "unrecognized option '--bogus'"},
        RejectedCase{"UnknownCodePage",
                     {"--export", "o.csv", "--codepage", "latin2"},
                     "unknown code page 'latin2'"},
        RejectedCase{
            "CodePageWithoutExport", {"--codepage", "850"}, "option --codepage needs --export"},
        RejectedCase{"UnknownLongOptionWithValue", {"--bogus=1"}, "unrecognized option '--bogus'"},
        RejectedCase{"ExportWithoutValue", {"a.txt", "--export"}, "option --export needs a value"},
        RejectedCase{"ExportWithEmptyName", {"--export="}, "option --export needs a file name"},
        RejectedCase{
            "ExportTwice", {"--export", "a.csv", "--export=b.csv"}, "option --export given twice"},
        RejectedCase{"UnknownType",
                     {"--export", "o.csv", "--type", "pdf"},
                     "unknown export type 'pdf', use word, excel, html, csv or xml"},
        RejectedCase{"UnknownExtension",
                     {"--export", "o.pdf"},
                     "cannot tell the export type from the name 'o.pdf'"},
        RejectedCase{"NoExtension",
                     {"--export", "dir.csv/out"},
                     "cannot tell the export type from the name 'dir.csv/out'"},
        RejectedCase{
            "TypeWithoutExport", {"--type", "csv", "a.txt"}, "option --type needs --export"},
        RejectedCase{"SortWithoutExport", {"--sort", "Nummer"}, "option --sort needs --export"},
        RejectedCase{"ToolkitOptionInBatchMode",
                     {"--export", "o.csv", "-platform", "offscreen"},
                     "unrecognized option '-platform'"},
        RejectedCase{"SortByUnknownColumn",
                     {"--export", "o.csv", "--sort", "Nummer,Preis"},
                     "--sort: Sort failed. Invalid field name in list: Preis"},
        RejectedCase{"SortListWithEmptyName",
                     {"--export", "o.csv", "--sort", "Nummer,"},
                     "--sort: Sort failed. Unable to parse field names."},
        RejectedCase{"EmptySortList",
                     {"--export", "o.csv", "--sort="},
                     "--sort: Sort failed. You must give a comma separated list of field names"},
        RejectedCase{"SortListLongerThanTheTable",
                     {"--export", "o.csv", "--sort",
                      "BBN,NUMMER,BEZEICHNUNG,EAN,INFO,WARENGRUPPE,VERPACKUNGSEINHEIT,"
                      "RABATTGRUPPE,MWST,GRUNDPREIS,UVP,LEER,ZUSATZ,BBN"},
                     "--sort: Sort failed. The list names more than 13 fields"}),
    [](const testing::TestParamInfo<RejectedCase>& info) { return info.param.name; });

// Plain numbers and "cp" names reach the same code page, as "1252" and "cp1252" both show.
TEST(CodePageOption, ExportTakesEveryCodePage) {
    const std::vector<std::pair<std::string, CodePage>> cases = {
        {"auto", CodePage::Automatic},       {"1252", CodePage::Windows1252},
        {"850", CodePage::Dos850},           {"437", CodePage::Dos437},
        {"utf-8", CodePage::Utf8},           {"cp1252", CodePage::Windows1252},
        {"iso-8859-15", CodePage::Iso885915}};
    for (const auto& [value, codePage] : cases) {
        const CommandLine line = parseCommandLine(Args{"--export", "o.csv", "--codepage", value});
        EXPECT_EQ(line.codePage, codePage) << value;
    }
    // Without --codepage the export recognizes the code page automatically.
    EXPECT_EQ(parseCommandLine(Args{"--export", "o.csv"}).codePage, CodePage::Automatic);
}

} // namespace
