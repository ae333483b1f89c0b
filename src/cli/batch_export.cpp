#include "cli/batch_export.h"

#include "export/automation/excel_sheet_limits.h"
#include "export/office/builtin_servers.h"
#include "import/import_report.h"
#include "session/price_list_session.h"
#include "session/price_list_stream.h"
#include "session/program_exporters.h"
#include "session/session_progress.h"
#include "session/staged_target.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// A message on one line: line breaks become blanks.
std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    return text;
}

// The session's export progress passed on to the batch progress, which is
// finished however the export ends.
class BatchSessionProgress : public SessionProgress {
public:
    explicit BatchSessionProgress(BatchProgress& progress)
        : m_progress(progress) {}
    ~BatchSessionProgress() override { m_progress.finish(); }
    BatchSessionProgress(const BatchSessionProgress&) = delete;
    BatchSessionProgress& operator=(const BatchSessionProgress&) = delete;

    bool report(const std::string& text, std::uint64_t position, std::uint64_t max) override {
        m_progress.report(text, static_cast<std::uint32_t>(position),
                          static_cast<std::uint32_t>(max));
        return true;
    }

private:
    BatchProgress& m_progress;
};

// Stops the import once the table holds more rows than a sheet of the
// target's workbook format: the export would be refused after the whole
// import (ten million rows read to refuse them).
class SheetLimitWatch : public SessionProgress {
public:
    SheetLimitWatch(const TCsvDataSet& table, std::uint64_t maxRows)
        : m_table(table)
        , m_maxRows(maxRows) {}
    bool report(const std::string&, std::uint64_t, std::uint64_t) override {
        if (std::uint64_t(m_table.rowCount()) > m_maxRows)
            m_passed = true;
        return !m_passed;
    }
    bool passed() const { return m_passed; }

private:
    const TCsvDataSet& m_table;
    std::uint64_t m_maxRows;
    bool m_passed = false;
};

} // namespace

namespace {

// What the batch mode prints for a list read to its end: unreadable lines
// and the import's notes, each on a line of standard error.
std::string listReport(const std::string& priceList, const ImportResult& result) {
    std::string text;
    if (result.linesSkipped > 0)
        text += "trelm-viewer: " + priceList + ": " + std::to_string(result.linesSkipped) +
                " lines skipped as unreadable\n";
    if (const std::string notes = importNotes(result); !notes.empty())
        text += "trelm-viewer: warning: " + priceList + ": " + notes + "\n";
    return text;
}

// The refusal of a table longer than the target's sheet.
BatchError sheetLimitError(const std::string& fileName, const StagedTarget& target,
                           std::uint64_t rows, bool exact) {
    return BatchError("export to " + fileName +
                      " failed: " + *excelRowLimitMessage(target.writeName(), rows, !exact));
}

// Exports the session's table into the target; BatchError unless written.
void exportTable(PriceListSession& session, const BatchExportRequest& request, StagedTarget& target,
                 BatchProgress* progress, PriceListStream* rows, const std::string& listReports) {
    ExportOutcome outcome;
    {
        std::optional<BatchSessionProgress> relay;
        if (progress)
            relay.emplace(*progress);
        outcome = session.exportTo(request.format, target, relay ? &*relay : nullptr, rows);
    }
    // Said after the export, as a table built first would have them before.
    std::fputs(listReports.c_str(), stderr);
    if (rows && rows->failure()) {
        // The stream ended the export; the target is gone with it.
        try {
            std::rethrow_exception(rows->failure());
        } catch (const PriceListStream::ERowLimitPassed& passed) {
            throw sheetLimitError(request.fileName, target, passed.rows, passed.exact);
        } catch (const std::exception& error) {
            throw BatchError(
                oneLine("cannot read price list " + rows->failedList() + ": " + error.what()));
        }
    }
    switch (outcome.status) {
    case ExportStatus::Written:
        return;
    case ExportStatus::Stopped:
        throw BatchError("export to " + request.fileName + " stopped");
    case ExportStatus::Failed:
        break;
    }
    // A message that names the file ("Cannot write file out.doc: No space
    // left on device") says it all; another one is the exporter's reason.
    if (outcome.targetError || outcome.message.find(request.fileName) != std::string::npos)
        throw BatchError(oneLine(outcome.message));
    const std::string reason =
        outcome.message.empty() ? "the exporter gave no reason" : outcome.message;
    throw BatchError(oneLine("export to " + request.fileName + " failed: " + reason));
}

// Imports every list into the table, sorts it when asked and exports it:
// the way of a sorted export, which needs every row before the first is
// written, and of the Word export, whose table is laid out over every row.
void exportBuiltTable(PriceListSession& session, const BatchExportRequest& request,
                      StagedTarget& target, BatchProgress* progress) {
    // A workbook's sheet holds so many rows: the import stops at the batch
    // of lines that passes the limit, and the export is refused then.
    std::optional<SheetLimitWatch> sheetLimit;
    if (request.format == TExportFormat::efExcel)
        sheetLimit.emplace(session.table(), excelMaxDataRows(excelFileFormat(target.writeName())));
    std::string listReports;
    for (const std::string& priceList : request.priceLists) {
        try {
            const ImportResult result = session.importFile(
                priceList, nullptr, sheetLimit ? &*sheetLimit : nullptr, request.codePage);
            // A list read to its end, the last one, leaves the refusal to
            // the export, which names the table's rows exactly.
            const bool lastList = &priceList == &request.priceLists.back();
            if (sheetLimit && sheetLimit->passed() && (result.stopped || !lastList)) {
                target.discard();
                std::fputs(listReports.c_str(), stderr);
                throw sheetLimitError(request.fileName, target,
                                      std::uint64_t(session.table().rowCount()), false);
            }
            listReports += listReport(priceList, result);
        } catch (const BatchError&) {
            throw;
        } catch (const std::exception& error) {
            std::fputs(listReports.c_str(), stderr);
            throw BatchError(oneLine("cannot read price list " + priceList + ": " + error.what()));
        }
    }
    if (request.sortList) {
        try {
            session.sort(*request.sortList, true);
        } catch (const std::exception& error) {
            std::fputs(listReports.c_str(), stderr);
            throw BatchError(oneLine(error.what()));
        }
    }
    exportTable(session, request, target, progress, nullptr, listReports);
}

} // namespace

void runBatchExport(const BatchExportRequest& request, BatchProgress* progress) {
    AutomationRegistry builtInServers;
    AutomationRegistry* documentServers = request.documentServers;
    if (!documentServers) {
        builtInServers = builtInServerRegistry();
        documentServers = &builtInServers;
    }
    PriceListSession session(programExportClasses(*documentServers));
    // A target that cannot be written is found before any work is done.
    std::unique_ptr<StagedTarget> target;
    try {
        target = session.stageExport(request.format, request.fileName, request.priceLists);
    } catch (const StagedTargetError& error) {
        throw BatchError(oneLine(error.what()));
    }
    session.openWithoutWorkingFile();
    if (request.sortList || request.format == TExportFormat::efWord) {
        exportBuiltTable(session, request, *target, progress);
        return;
    }
    // Without a sort the rows go from the price lists to the export a slice
    // at a time; the table never holds more than one slice.
    std::optional<std::uint64_t> rowLimit;
    if (request.format == TExportFormat::efExcel)
        rowLimit = excelMaxDataRows(excelFileFormat(target->writeName()));
    std::string listReports;
    PriceListStream rows(session, request.priceLists, request.codePage, rowLimit,
                         [&listReports](const std::string& list, const ImportResult& result) {
                             listReports += listReport(list, result);
                         });
    exportTable(session, request, *target, progress, &rows, listReports);
}
