// The window and the batch mode write the same file for the same list: for
// every format and both Word and both Excel extensions, in the C locale and
// in German (decimal comma, the date as 15.12.2026), the two exports are the
// same bytes but for the moment of the export (the Word document's date
// line, the .xlsx file's creation and change times) and the XML packet's
// column widths (the window's as shown, the batch mode's the defaults),
// which same_export.py sets aside, counting them.
// Each mode runs in the number and date patterns it uses as a program: the
// window those of Qt's locale, the batch mode those of the C library's
// locale of its environment.

#include "app/locale_settings.h"
#include "app_test_support.h"
#include "cli/batch_export.h"
#include "cli/number_locale.h"
#include "support/command.h"
#include "support/format_settings_guard.h"

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace apptest;

const std::string kSameExport = std::string(TRELM_SOURCE_DIR) + "/tests/app/same_export.py";

struct SameFileCase {
    const char* name;
    int filterIndex; // the save dialog's file type
    const char* extension;
    TExportFormat format;
    int setAside; // the fields same_export.py sets aside
};

const SameFileCase kFormats[] = {
    {"Doc", 1, "doc", TExportFormat::efWord, 1},   {"Docx", 6, "docx", TExportFormat::efWord, 1},
    {"Xls", 2, "xls", TExportFormat::efExcel, 0},  {"Xlsx", 7, "xlsx", TExportFormat::efExcel, 2},
    {"Html", 3, "html", TExportFormat::efHTML, 0}, {"Csv", 4, "csv", TExportFormat::efCSV, 0},
    {"Xml", 5, "xml", TExportFormat::efXML, 13},
};

struct LocaleCase {
    const char* name;
    const char* environment; // LC_ALL of the batch mode
    const char* qtName;      // the window's QLocale
};

const LocaleCase kLocales[] = {{"C", "C.UTF-8", "C"}, {"German", "de_DE.UTF-8", "de_DE"}};

// gtest names a failing case's parameters by these.
void PrintTo(const SameFileCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.name;
}

// Sets LC_ALL for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* value) {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLocale() {
        if (m_old.empty())
            ::unsetenv("LC_ALL");
        else
            ::setenv("LC_ALL", m_old.c_str(), 1);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string m_old;
};

using testsupport::SavedFormatSettings;

// What same_export.py says of the two files, with its exit status.
std::string compareExports(const std::string& first, const std::string& second) {
    const testsupport::CommandResult compared = testsupport::runShell(
        "/usr/bin/python3 " + testsupport::shellQuote(kSameExport) + " " +
        testsupport::shellQuote(first) + " " + testsupport::shellQuote(second) + " 2>&1");
    return compared.output + "(exit status " + std::to_string(compared.exitCode) + ")";
}

class WindowAndBatch : public WindowTest,
                       public testing::WithParamInterface<std::tuple<SameFileCase, LocaleCase>> {};

TEST_P(WindowAndBatch, WriteTheSameFile) {
    const auto& [format, locale] = GetParam();
    SavedFormatSettings saved;
    // Generated articles with the faults real lists have (umlauts, quotes,
    // tabs, blank and signed prices), and more than one page of a document.
    const std::string list = dir.file("list.txt");
    writePriceListFile(list, 300, 11, true);

    // The window, as the program starts it: the patterns of Qt's locale.
    setFormatSettings(formatSettingsFromLocale(QLocale(QString::fromLatin1(locale.qtName))));
    start({list});
    ASSERT_GT(window->data().rowCount(), 250);
    const std::string windowFile = dir.file(std::string("window.") + format.extension);
    dialogs.answerSave(windowFile, format.filterIndex);
    window->export1Click();
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    ASSERT_TRUE(fs::exists(windowFile));
    window->close();
    window.reset();

    // The batch mode, as the program runs it: the patterns of the
    // environment's locale.
    BatchExportRequest request;
    request.priceLists = {list};
    request.fileName = dir.file(std::string("batch.") + format.extension);
    request.format = format.format;
    {
        ScopedLocale lcAll(locale.environment);
        setFormatSettings(formatSettingsFromEnvironment());
    }
    runBatchExport(request, nullptr);

    EXPECT_EQ(compareExports(windowFile, request.fileName),
              "same, " + std::to_string(format.setAside) + " fields set aside\n(exit status 0)");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, WindowAndBatch,
                         testing::Combine(testing::ValuesIn(kFormats), testing::ValuesIn(kLocales)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

} // namespace
