// The batch mode without a sort reads its price lists into the export a
// slice of rows at a time (session/price_list_stream.h). What it writes must
// be what an export of the table built by importing every list writes, for
// every format; a list that cannot be read, a stop and a sheet's row limit
// met in the middle of the stream must leave no target and no stand-in.
// The lists span several slices, and a slice ends inside a list.

#include "cli/batch_export.h"
#include "cli_test_support.h"
#include "db/format_settings.h"
#include "export/office/builtin_servers.h"
#include "price_list_generator.h"
#include "session/price_list_session.h"
#include "session/price_list_stream.h"
#include "session/program_exporters.h"
#include "session/session_progress.h"
#include "session/staged_target.h"
#include "supplier_lists.h"

#include <gtest/gtest.h>

namespace {

using namespace clitest;

// A slice and a part of the next, and fewer rows with the lists below than
// an .xls sheet holds.
constexpr std::uint64_t kBigLines = PriceListStream::kSliceRows + 12000;

const std::string kSameExport = std::string(TRELM_SOURCE_DIR) + "/tests/app/same_export.py";

struct FormatCase {
    const char* extension;
    TExportFormat format;
};

const FormatCase kFormats[] = {
    {"csv", TExportFormat::efCSV},    {"html", TExportFormat::efHTML},
    {"xml", TExportFormat::efXML},    {"xls", TExportFormat::efExcel},
    {"xlsx", TExportFormat::efExcel}, {"doc", TExportFormat::efWord},
    {"docx", TExportFormat::efWord},
};

class BatchStream : public testing::Test {
protected:
    void SetUp() override {
        setFormatSettings(FormatSettings());
        // Generated articles with the faults real lists have (commas,
        // quotes, tabs, umlauts, short and overlong lines), then lists as
        // suppliers send them in other code pages.
        writePriceListFile(file("big.txt"), kBigLines, 11, true);
        using namespace supplierlists;
        writeFile(file("quoted.txt"),
                  makeList({"quoted", Text::QuotedNames, Encoding::Utf8, 300, 40}).bytes);
        writeFile(file("dos.txt"), makeList({"dos", Text::DosUnits, Encoding::Dos850, 200}).bytes);
    }
    void TearDown() override { setFormatSettings(FormatSettings()); }

    std::string file(const std::string& name) const { return m_dir.file(name); }
    std::vector<std::string> lists() const {
        return {file("big.txt"), file("quoted.txt"), file("dos.txt")};
    }
    BatchExportRequest request(const std::string& target, TExportFormat format,
                               std::vector<std::string> priceLists) const {
        BatchExportRequest request;
        request.priceLists = std::move(priceLists);
        request.fileName = file(target);
        request.format = format;
        return request;
    }
    // The message of the BatchError that runBatchExport() raises, "" when
    // none.
    static std::string batchError(const BatchExportRequest& request) {
        try {
            runBatchExport(request, nullptr);
        } catch (const BatchError& error) {
            return error.what();
        }
        return {};
    }
    std::vector<std::string> names() const { return namesIn(m_dir.path()); }

private:
    TempDir m_dir;
};

// The export of a table built by importing every list, as the window makes
// it: the yardstick of the streamed one.
void exportBuiltTable(const std::vector<std::string>& lists, TExportFormat format,
                      const std::string& target) {
    AutomationRegistry servers = builtInServerRegistry();
    PriceListSession session(programExportClasses(servers));
    session.openWithoutWorkingFile();
    for (const std::string& list : lists)
        session.importFile(list);
    ASSERT_EQ(session.exportTo(format, target).status, ExportStatus::Written);
}

TEST_F(BatchStream, StreamedExportEqualsTheExportOfTheBuiltTable) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.extension);
        const std::string streamed = file(std::string("streamed.") + c.extension);
        const std::string built = file(std::string("built.") + c.extension);
        runBatchExport(request(streamed, c.format, lists()), nullptr);
        exportBuiltTable(lists(), c.format, built);
        const ProgramResult same = runProgram({"/usr/bin/python3", kSameExport, built, streamed});
        EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
        EXPECT_NE(same.out.find("same"), std::string::npos) << same.out;
    }
}

// The rows of the second slice and after are there, in file order.
TEST_F(BatchStream, EveryRowOfEverySliceIsWrittenOnce) {
    runBatchExport(request("out.csv", TExportFormat::efCSV, {file("quoted.txt"), file("big.txt")}),
                   nullptr);
    const std::vector<std::string> lines = linesOf(readFile(file("out.csv")));
    ASSERT_EQ(lines.size(), 1u + 300 + kBigLines);
    PriceListGenerator generator(11, true);
    // Every generated NUMMER in order, behind the 300 supplier lines.
    for (std::size_t i = 301; i < lines.size(); ++i) {
        const std::string expected = generator.next().texts[1];
        const std::string& line = lines[i];
        const std::size_t first = line.find(',');
        ASSERT_EQ(line.substr(first + 1, line.find(',', first + 1) - first - 1), expected)
            << "line " << i;
    }
}

// A list behind the first slices that cannot be read fails the export:
// the old file stays, no stand-in is left, and the error names the list.
TEST_F(BatchStream, ListThatCannotBeReadMidStreamLeavesNoTarget) {
    std::filesystem::create_directory(file("folder.txt"));
    const struct {
        const char* list;
        const char* reason;
    } cases[] = {{"missing.txt", "File not found"}, {"folder.txt", "File access denied"}};
    for (const auto& c : cases) {
        for (const char* target : {"out.csv", "out.xml", "out.xlsx"}) {
            SCOPED_TRACE(std::string(c.list) + " into " + target);
            writeFile(file(target), "old");
            const FormatCase format =
                *std::find_if(std::begin(kFormats), std::end(kFormats), [&](const FormatCase& f) {
                    return std::string(target).ends_with(std::string(".") + f.extension);
                });
            const std::vector<std::string> before = names();
            EXPECT_EQ(batchError(request(target, format.format,
                                         {file("big.txt"), file(c.list), file("dos.txt")})),
                      "cannot read price list " + file(c.list) + ": " + c.reason);
            EXPECT_EQ(readFile(file(target)), "old");
            EXPECT_EQ(names(), before);
        }
    }
}

// Stops after `at` rows.
class StopAt : public SessionProgress {
public:
    explicit StopAt(std::uint64_t at)
        : m_at(at) {}
    bool report(const std::string&, std::uint64_t position, std::uint64_t) override {
        return position < m_at;
    }

private:
    std::uint64_t m_at;
};

TEST_F(BatchStream, StopInTheSecondSliceLeavesNoTarget) {
    for (const char* target : {"out.html", "out.xls"}) {
        SCOPED_TRACE(target);
        writeFile(file(target), "old");
        const std::vector<std::string> before = names();
        AutomationRegistry servers = builtInServerRegistry();
        PriceListSession session(programExportClasses(servers));
        const TExportFormat format =
            std::string(target).ends_with(".html") ? TExportFormat::efHTML : TExportFormat::efExcel;
        // Four slices and more: the reading ends with the export.
        const std::vector<std::string> big = {file("big.txt"), file("big.txt"), file("big.txt")};
        std::unique_ptr<StagedTarget> staged = session.stageExport(format, file(target), big);
        session.openWithoutWorkingFile();
        PriceListStream rows(session, big, CodePage::Automatic, std::nullopt, {});
        StopAt stop(PriceListStream::kSliceRows + 10);
        EXPECT_EQ(session.exportTo(format, *staged, &stop, &rows).status, ExportStatus::Stopped);
        EXPECT_LT(rows.rowsRead(), std::uint64_t(3 * PriceListStream::kSliceRows));
        staged.reset();
        EXPECT_EQ(readFile(file(target)), "old");
        EXPECT_EQ(names(), before);
    }
}

// A sheet's limit refuses the export at the batch of lines that passes it,
// streamed as with a sort: with the rows counted when the last list ended
// in that batch, else as "more than" (the lists behind are not read).
TEST_F(BatchStream, SheetLimitRefusesAsTheBuiltTableDid) {
    writePriceListFile(file("a.txt"), 65000, 5, false);
    writePriceListFile(file("b.txt"), 600, 6, false);
    writePriceListFile(file("c.txt"), 40000, 7, false);
    const std::string holds =
        " rows; an .xls sheet holds 65,535 besides the title row: choose Excel 2007 (*.xlsx) "
        "or CSV";
    const struct {
        std::vector<std::string> lists;
        std::string message;
    } cases[] = {
        {{"a.txt", "b.txt"}, "The table has 65,600" + holds},
        {{"a.txt", "c.txt", "missing.txt"}, "The table has more than 65,535" + holds},
        {{"c.txt", "c.txt"}, "The table has more than 65,535" + holds},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths;
        for (const std::string& list : c.lists)
            paths.push_back(file(list));
        for (const bool sorted : {false, true}) {
            SCOPED_TRACE(c.message + (sorted ? " (sorted)" : " (streamed)"));
            BatchExportRequest refused = request("out.xls", TExportFormat::efExcel, paths);
            if (sorted)
                refused.sortList = "Nummer";
            EXPECT_EQ(batchError(refused),
                      "export to " + file("out.xls") + " failed: " + c.message);
            EXPECT_FALSE(fs::exists(file("out.xls")));
        }
    }
    // One row fewer is written.
    writePriceListFile(file("d.txt"), 535, 8, false);
    runBatchExport(request("out.xls", TExportFormat::efExcel, {file("a.txt"), file("d.txt")}),
                   nullptr);
    EXPECT_TRUE(fs::exists(file("out.xls")));
}

} // namespace
