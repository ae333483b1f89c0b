// Every export is staged once, by the session: the writers write the
// stand-in they are given, and the only rename of the whole export moves it
// over the target. Whole documents (.docx, .xlsx, .doc, .xls) and every
// file that replaces one are synced exactly once before that rename.
//
// This program interposes fsync() and rename() to see every call the
// program's own code makes (the calls still reach the system).

#include "cli_test_support.h"
#include "db/format_settings.h"
#include "export/office/builtin_servers.h"
#include "session/price_list_session.h"
#include "session/program_exporters.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
struct Calls {
    int fsyncs = 0;
    std::vector<std::pair<std::string, std::string>> renames; // from, to
};
Calls g_calls;
} // namespace

extern "C" int fsync(int fd) {
    ++g_calls.fsyncs;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    g_calls.renames.emplace_back(from, to);
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace {

using namespace clitest;

struct StagingCase {
    const char* name;
    TExportFormat format;
    const char* target;
    bool targetExists;
    int fsyncs; // of the whole export
};

class OneStaging : public testing::TestWithParam<StagingCase> {
protected:
    void SetUp() override {
        setFormatSettings(FormatSettings());
        registerBuiltInServers(m_automation);
        writeFile(m_dir.file("list.txt"), priceList({{"300", "Winkel verzinkt", 1250, 1999},
                                                     {"100", "Schraube M6x40", 5, 10},
                                                     {"200", "Rohr DN 50", 99999, 123456}}));
    }

    TempDir m_dir;
    AutomationRegistry m_automation;
};

TEST_P(OneStaging, OneRenameOfTheStandInOverTheTargetAndOneSyncOfAWholeDocument) {
    const StagingCase& param = GetParam();
    PriceListSession session(programExportClasses(m_automation));
    session.openWithoutWorkingFile();
    session.importFile(m_dir.file("list.txt"));
    const std::string target = m_dir.file(param.target);
    if (param.targetExists)
        writeFile(target, "the previous export");

    g_calls = {};
    const ExportOutcome outcome = session.exportTo(param.format, target);
    const Calls calls = g_calls;
    ASSERT_EQ(outcome.status, ExportStatus::Written) << outcome.message;

    ASSERT_EQ(calls.renames.size(), 1u) << "the export was staged more than once";
    EXPECT_EQ(calls.renames[0].second, target);
    EXPECT_TRUE(fs::path(calls.renames[0].first).filename().string().starts_with(".trelm-viewer-"))
        << calls.renames[0].first;
    EXPECT_EQ(calls.fsyncs, param.fsyncs);
    EXPECT_NE(readFile(target), "the previous export");
    EXPECT_EQ(namesIn(m_dir.path()), (std::vector<std::string>{"list.txt", param.target}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OneStaging,
    testing::Values(StagingCase{"Xlsx", TExportFormat::efExcel, "out.xlsx", false, 1},
                    StagingCase{"XlsxReplaced", TExportFormat::efExcel, "out.xlsx", true, 1},
                    StagingCase{"Xls", TExportFormat::efExcel, "out.xls", false, 1},
                    StagingCase{"Docx", TExportFormat::efWord, "out.docx", false, 1},
                    StagingCase{"DocxReplaced", TExportFormat::efWord, "out.docx", true, 1},
                    StagingCase{"Rtf", TExportFormat::efWord, "out.doc", false, 1},
                    // A new streamed file is not waited for; one that
                    // replaces a file is.
                    StagingCase{"Csv", TExportFormat::efCSV, "out.csv", false, 0},
                    StagingCase{"CsvReplaced", TExportFormat::efCSV, "out.csv", true, 1},
                    StagingCase{"Html", TExportFormat::efHTML, "out.html", false, 0},
                    StagingCase{"XmlReplaced", TExportFormat::efXML, "out.xml", true, 1}),
    [](const testing::TestParamInfo<StagingCase>& info) { return info.param.name; });

} // namespace
