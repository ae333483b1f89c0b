/*
 * Holds a price-list table, its data source and a grid over it, and runs the session's operations
 * on them. The constructor links table, data source and grid once, and both open calls forget the
 * undo history before reopening the table. close() keeps two flags: a first close that throws sets
 * m_closeFailed and leaves m_closed false, so the next call closes without saving. An export
 * writes to a staged target under its write name; the target is committed only when the run
 * neither failed nor was stopped, and every other path discards it.
 */
#include "session/price_list_session.h"

#include "db/controls_disabled.h"
#include "db/format_settings.h"
#include "export/csv_export.h"
#include "grid/price_list_grid.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "session/program_exporters.h"
#include "session/row_deletion.h"
#include "session/session_progress.h"
#include "session/staged_target.h"
#include "session/target_is_input.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The sort list applied when the table opens on its working file.
constexpr const char* kInitialSort = "Nummer,Bezeichnung";

// The table's FileName without a working file: never read or written, it
// only prefixes the table's own error messages.
constexpr const char* kNoWorkingFileName = "trelm-viewer batch table";

// The import's progress (bytes read of the file's size) as session progress
// under one text; the session's answer stops the import.
class SessionImportProgress : public ImportProgress {
public:
    SessionImportProgress(SessionProgress* progress, std::string text)
        : m_progress(progress)
        , m_text(std::move(text)) {}
    // m_progress is never null here, because importFile() hands this adapter to the import only
    // when a progress was given.
    bool report(std::uint64_t bytesRead, std::uint64_t fileSize) override {
        return m_progress->report(m_text, bytesRead, fileSize);
    }

private:
    SessionProgress* m_progress;
    std::string m_text;
};

} // namespace

PriceListSession::PriceListSession(TExportClassRegistry exportClasses)
    : m_grid(&m_owner)
    , m_exportClasses(exportClasses) {
    setupPriceListTable(m_table);
    m_table.setCaseInsensitive(true);
    m_dataSource.setDataSet(&m_table);
    setupPriceListGrid(m_grid);
    m_grid.setDataSource(&m_dataSource);
}

PriceListSession::~PriceListSession() {
    try {
        close();
    } catch (...) {
        // Nobody is left to hear it; the working file stays on disk.
    }
}

// --- Table operations ------------------------------------------------------------

void PriceListSession::open(const std::string& workingFile) {
    m_undo.forget();
    m_table.setFileName(workingFile);
    m_table.setCaseInsensitive(true);
    // m_openedWorkingFile is set only after the open returns, so a failed first open leaves
    // close() from deleting the file.
    m_table.open();
    m_openedWorkingFile = true;
    m_closed = false;
    m_table.sort(kInitialSort, true);
    m_dataSource.setDataSet(&m_table);
}

void PriceListSession::openWithoutWorkingFile() {
    m_undo.forget();
    m_table.setFileName(kNoWorkingFileName);
    // m_openedWorkingFile is not set here.
    m_table.setLoadsFromFile(false);
    m_table.setSavesChanges(false);
    m_table.open();
    m_closed = false;
}

ImportResult PriceListSession::importFile(const std::string& fileName, WaitCursor* waitCursor,
                                          SessionProgress* progress, CodePage codePage) {
    // The name is recorded before the import runs, so even a file whose import throws is refused
    // later as an export target.
    m_importedFiles.push_back(fileName);
    SessionImportProgress importProgress(progress, "Importing " + fileName);
    return ::importFile(m_table, fileName, waitCursor, formatSettings().decimalSeparator,
                        progress ? &importProgress : nullptr, codePage);
}

void PriceListSession::sort(const std::string& fieldList, bool ascending) {
    m_table.sort(fieldList, ascending);
}

void PriceListSession::deleteRows(std::vector<int> rowIndexes) {
    m_undo.deleteRows(m_table, std::move(rowIndexes));
}

void PriceListSession::clear() {
    // The controls are enabled again explicitly once the clear has returned.
    ControlsDisabled suspended(m_table);
    m_undo.clear(m_table);
    suspended.enable();
}

void PriceListSession::undo() {
    m_undo.undo(m_table);
}

void PriceListSession::redo() {
    m_undo.redo(m_table);
}

void PriceListSession::close() {
    if (m_closed)
        return;
    // The recorded rows share the arena the close lets go of.
    m_undo.forget();
    // Example: the first close throws, so m_closeFailed is set, the error is rethrown and m_closed
    // stays false. The second call then turns saving off, ignores any close error, removes the
    // working file and marks the session closed.
    if (m_closeFailed) {
        // The second request ends the session without writing again.
        m_table.setSavesChanges(false);
        try {
            m_table.close();
        } catch (...) {
        }
    } else {
        try {
            m_table.close();
        } catch (...) {
            m_closeFailed = true;
            throw;
        }
    }
    if (m_openedWorkingFile) {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing; the failure is ignored.
        std::filesystem::remove(m_table.fileName(), error);
    }
    m_closed = true;
}

// --- Export -------------------------------------------------------------------------

std::unique_ptr<StagedTarget>
PriceListSession::stageExport(TExportFormat format, const std::string& fileName,
                              const std::vector<std::string>& inputsToCome,
                              const std::string& writeExtension) const {
    refuseTargetThatIsAnInput(fileName, m_importedFiles);
    refuseTargetThatIsAnInput(fileName, inputsToCome);
    return std::make_unique<StagedTarget>(fileName, exportOutputOf(format), writeExtension);
}

ExportOutcome PriceListSession::exportTo(TExportFormat format, const std::string& fileName,
                                         SessionProgress* progress,
                                         const std::string& writeExtension) {
    // An unavailable format fails before any staging, so nothing is created on disk and
    // targetError stays false.
    if (!m_exportClasses.classOf(format))
        return {ExportStatus::Failed, exportNotAvailableMessage(format), false};
    std::unique_ptr<StagedTarget> target;
    try {
        target = stageExport(format, fileName, {}, writeExtension);
    } catch (const StagedTargetError& error) {
        return {ExportStatus::Failed, error.what(), true};
    }
    return exportTo(format, *target, progress);
}

ExportOutcome PriceListSession::exportTo(TExportFormat format, StagedTarget& target,
                                         SessionProgress* progress, ExportRowFeed* rows) {
    // A null exporter still discards the already staged target, leaving nothing behind.
    std::unique_ptr<TCustomDBGridExport> exporter = m_exportClasses.create(format, &m_owner);
    if (!exporter) {
        target.discard();
        return {ExportStatus::Failed, exportNotAvailableMessage(format), false};
    }
    exporter->setGrid(&m_grid);
    if (auto* csv = dynamic_cast<TDBGridCSVExport*>(exporter.get()))
        csv->setExportSeparator(TExportSeparator::esComma);
    exporter->setFileName(target.writeName());
    exporter->setFileNameIsStaged(true);
    exporter->setRowFeed(rows);
    bool stopped = false;
    if (progress) {
        // An empty progress text falls back to the exporter's caption. A false answer both asks
        // the exporter to stop and records the stop for the outcome.
        exporter->setOnProgress([progress, &stopped](TCustomDBGridExport& sender, std::uint32_t,
                                                     std::uint32_t max, std::uint32_t position,
                                                     const std::string& text, bool& aContinue) {
            if (!progress->report(text.empty() ? sender.caption() : text, position, max)) {
                aContinue = false;
                stopped = true;
            }
        });
    }

    const auto failed = [&target](const std::string& message) {
        target.discard();
        return ExportOutcome{ExportStatus::Failed, target.describe(message), false};
    };
    bool result = false;
    try {
        result = exporter->run();
    } catch (const std::exception& error) {
        // The exporter is released before failed() discards the target.
        exporter.reset();
        return failed(exceptionText(error));
    } catch (...) {
        exporter.reset();
        return failed("Unknown error");
    }
    // Success needs a true run and no recorded error; the message is read here because the
    // exporter is gone after the reset.
    const bool succeeded = result && !exporter->hadError();
    const std::string message = exporter->lastExceptionMessage();
    // The document servers are closed with the exporter, before the move.
    exporter.reset();
    // The stop is checked before success, so a stopped run is reported as Stopped, with no
    // message, even when the exporter reported a failure.
    if (stopped) {
        target.discard();
        return {ExportStatus::Stopped, {}, false};
    }
    if (!succeeded)
        return failed(message);
    try {
        target.commit();
    } catch (const StagedTargetError& error) {
        return {ExportStatus::Failed, error.what(), true};
    }
    return {ExportStatus::Written, {}, false};
}
