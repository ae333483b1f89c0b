// The window's small helpers: the save dialog's filter, the export format
// table, the working file's place and the locale's number formats.

#include "app/export_formats.h"
#include "app/file_dialogs.h"
#include "app/locale_settings.h"
#include "app/working_file_location.h"
#include "db/float_format.h"
#include "support/temp_dir.h"

#include <QLocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(FileFilter, SplitsTheExportFilterIntoSevenTypes) {
    // ExportFilter alternates names and pattern lists separated by '|'; a pattern list splits at
    // ';', so the HTML entry yields two patterns.
    const std::vector<FileFilter> filters = parseFileFilter(ExportFilter);
    ASSERT_EQ(filters.size(), 7u);
    EXPECT_EQ(filters[0].name, "MS Word (*.doc)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.doc"});
    EXPECT_EQ(filters[2].name, "HTML (*.htm;*.html)");
    EXPECT_EQ(filters[2].patterns, (std::vector<std::string>{"*.htm", "*.html"}));
    EXPECT_EQ(filters[3].patterns, (std::vector<std::string>{"*.csv", "*.txt"}));
    EXPECT_EQ(filters[4].name, "XML files (*.xml)");
    EXPECT_EQ(filters[5].patterns, std::vector<std::string>{"*.docx"});
    EXPECT_EQ(filters[6].patterns, std::vector<std::string>{"*.xlsx"});
}

TEST(FileFilter, ToleratesEmptyAndDanglingTexts) {
    EXPECT_TRUE(parseFileFilter("").empty());
    // The trailing name "Text" without a pattern part still becomes a filter, one with no
    // patterns; an empty text gives no filters at all.
    const auto dangling = parseFileFilter("All|*|Text");
    ASSERT_EQ(dangling.size(), 2u);
    EXPECT_TRUE(dangling[1].patterns.empty());
}

TEST(ExportFormats, FilterIndexPicksTheFormatInDialogOrder) {
    // Indices are 1-based, as the dialog reports them; 6 and 7 map back to efWord and efExcel, and
    // 0 and 8 give no format.
    EXPECT_EQ(exportFormatOfFilterIndex(1), TExportFormat::efWord);
    EXPECT_EQ(exportFormatOfFilterIndex(2), TExportFormat::efExcel);
    EXPECT_EQ(exportFormatOfFilterIndex(3), TExportFormat::efHTML);
    EXPECT_EQ(exportFormatOfFilterIndex(4), TExportFormat::efCSV);
    EXPECT_EQ(exportFormatOfFilterIndex(5), TExportFormat::efXML);
    // The 2007 types follow the five, so their indices stay.
    EXPECT_EQ(exportFormatOfFilterIndex(6), TExportFormat::efWord);
    EXPECT_EQ(exportFormatOfFilterIndex(7), TExportFormat::efExcel);
    EXPECT_EQ(exportFormatOfFilterIndex(0), std::nullopt);
    EXPECT_EQ(exportFormatOfFilterIndex(8), std::nullopt);
}

TEST(ExportFormats, TheSaveDialogOffersDocxAndXlsxAfterTheFiveTypes) {
    const std::vector<FileFilter> filters = parseFileFilter(ExportFilter);
    std::vector<std::string> names;
    for (const FileFilter& filter : filters)
        names.push_back(filter.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MS Word (*.doc)", "MS Excel (*.xls)",
                                               "HTML (*.htm;*.html)", "CSV (*.csv;*.txt)",
                                               "XML files (*.xml)", "MS Word 2007 (*.docx)",
                                               "MS Excel 2007 (*.xlsx)"}));
    EXPECT_EQ(documentExtensionOfFilterIndex(1), ".doc");
    EXPECT_EQ(documentExtensionOfFilterIndex(2), ".xls");
    EXPECT_EQ(documentExtensionOfFilterIndex(6), ".docx");
    EXPECT_EQ(documentExtensionOfFilterIndex(7), ".xlsx");
    // For index 4, whose filter lists two patterns, the extension is empty.
    EXPECT_EQ(documentExtensionOfFilterIndex(4), "");
}

class WorkingFileLocation : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    // Members initialise in declaration order, so m_dir has made its directory before m_root takes
    // its path.
    const fs::path m_root = m_dir.path();
};

TEST_F(WorkingFileLocation, BesideTheExecutableWhenItsDirectoryIsWritable) {
    EXPECT_EQ(workingFilePath(m_root.string(), "", ""), (m_root / "TD.csv").string());
    // A trailing slash on the executable directory changes nothing, and the data and home
    // arguments are not used while that directory serves.
    EXPECT_EQ(workingFilePath(m_root.string() + "/", "/nowhere", "/nohome"),
              (m_root / "TD.csv").string());
}

TEST_F(WorkingFileLocation, InTheXdgDataDirectoryWhenTheExecutableDirectoryIsNoDirectory) {
    // Root may write everywhere: a regular file stands for an unusable place.
    const fs::path blocked = m_root / "blocked";
    std::ofstream(blocked) << "x";
    const fs::path data = m_root / "data";
    const std::string path = workingFilePath(blocked.string(), data.string(), "/nohome");
    EXPECT_EQ(path, (data / "trelm-viewer" / "TD.csv").string());
    // The call creates the program's subdirectory, not only the path to it.
    EXPECT_TRUE(fs::is_directory(data / "trelm-viewer"));
}

TEST_F(WorkingFileLocation, InHomeLocalShareWhenXdgDataHomeIsUnsetOrRelative) {
    const fs::path blocked = m_root / "blocked";
    std::ofstream(blocked) << "x";
    const fs::path home = m_root / "home";
    const std::string expected = (home / ".local/share/trelm-viewer/TD.csv").string();
    EXPECT_EQ(workingFilePath(blocked.string(), "", home.string()), expected);
    // Both an empty and a relative data home fall back to .local/share under the home directory.
    EXPECT_EQ(workingFilePath(blocked.string(), "relative/dir", home.string()), expected);
}

TEST(ExecutableDirectory, IsTheDirectoryOfTheRunningBinary) {
    const std::string directory = executableDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(fs::exists(fs::read_symlink("/proc/self/exe")));
    // The returned directory ends in a slash, so its parent_path is that directory itself, which
    // must equal the directory of the binary that /proc/self/exe points to.
    EXPECT_EQ(fs::path(directory).parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
}

struct LocaleCase {
    const char* name;
    const char* locale;
    char decimalSeparator;
    std::string currencyString;
    int currencyFormat;
    int negCurrFormat;
    std::string amount; // -1234.5 in the currency format
};

class LocaleSettings : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleSettings, TakesSeparatorsAndCurrencyFromTheLocale) {
    const LocaleCase& c = GetParam();
    const FormatSettings settings =
        formatSettingsFromLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(settings.decimalSeparator, c.decimalSeparator);
    EXPECT_EQ(settings.currencyString, c.currencyString);
    EXPECT_EQ(settings.currencyFormat, c.currencyFormat);
    EXPECT_EQ(settings.negCurrFormat, c.negCurrFormat);
    // Each locale here gets two currency decimals.
    EXPECT_EQ(settings.currencyDecimals, 2);
    // The negative amount exercises each locale's negative pattern: the US and UK cases wrap it in
    // parentheses, while the German and Swiss ones put a minus in front and the currency text
    // after.
    EXPECT_EQ(formatCurrency(-1234.5, settings), c.amount);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleSettings,
    ::testing::Values(LocaleCase{"UnitedStates", "en_US", '.', "$", 0, 0, "($1,234.50)"},
                      LocaleCase{"Germany", "de_DE", ',', "\x80", 3, 8, "-1.234,50 \x80"},
                      LocaleCase{"UnitedKingdom", "en_GB", '.', "\xA3", 0, 0,
                                 "(\xA3"
                                 "1,234.50)"},
                      LocaleCase{"Switzerland", "de_CH", '.', "CHF", 3, 8,
                                 "-1\x92"
                                 "234.50 CHF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocaleSettingsC, TheCLocaleKeepsTheDefaults) {
    // The C locale leaves separator and currency settings at FormatSettings' defaults.
    const FormatSettings settings = formatSettingsFromLocale(QLocale::c());
    const FormatSettings defaults;
    EXPECT_EQ(settings.decimalSeparator, defaults.decimalSeparator);
    EXPECT_EQ(settings.currencyString, defaults.currencyString);
    EXPECT_EQ(settings.currencyFormat, defaults.currencyFormat);
}

} // namespace

namespace {

TEST_F(WorkingFileLocation, SecondWindowIsToldItWorksOnANumberedFile) {
    const std::string path = (m_root / "TD.csv").string();
    // Both locks live until the test ends, so the second acquire finds TD.csv held and is given
    // TD-2.csv; only that second lock gets a note.
    const WorkingFileLock first = WorkingFileLock::acquire(path);
    const WorkingFileLock second = WorkingFileLock::acquire(path);
    EXPECT_EQ(workingFileNote(first), "");
    EXPECT_EQ(second.path(), (m_root / "TD-2.csv").string());
    EXPECT_EQ(workingFileNote(second), "Another window uses TD.csv: this window works on TD-2.csv");
    // Without a lock to be had there is nothing to tell.
    EXPECT_EQ(workingFileNote(WorkingFileLock::acquire((m_root / "gone/TD.csv").string())), "");
}

} // namespace
