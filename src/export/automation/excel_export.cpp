/*
 * Writes a data set's grid to the spreadsheet server through late-bound calls, numbered as in the
 * header's call list. buildDocument writes the titles of visible columns in row 1, then gives
 * walkRows two steps: one writes one table row's exportable cells into the next worksheet row, the
 * other optionally fits the columns. The column counter advances on visibility, not exportability,
 * in both places. checkCapacity refuses tables too large for the target file's format. closeOutput
 * chooses by close() and reusedInstance() between showing the server and marking the workbook
 * saved, closing it and quitting.
 */
#include "export/automation/excel_export.h"

#include "db/data_set.h"
#include "export/automation/excel_address.h"
#include "export/automation/excel_sheet_limits.h"
#include "export/export_error.h"

#include <cstdint>
#include <exception>

namespace {

// The identifier looked up in the registry given to the constructor.
constexpr const char* excelProgId = "Excel.Application";

// The spreadsheet counts its orientations from 1.
constexpr std::int32_t xlPortrait = 1;
constexpr std::int32_t xlLandscape = 2;

} // namespace

TDBGridExcelExport::TDBGridExcelExport(TComponent* owner, AutomationRegistry& registry)
    : TOleServerExport(owner, registry, excelProgId, "ActiveWorkbook") {
    setCaption("Exporting to MS Excel...");
}

TDBGridExcelExport::~TDBGridExcelExport() {
    // A server whose earlier close failed is still held, so the close is tried again here; nothing
    // raised may leave the destructor.
    closeOutputQuietly();
}

OleVariant TDBGridExcelExport::cellValue(std::optional<FieldValue> value) {
    if (!value)
        return OleVariant::null();
    // Each FieldValue alternative becomes the variant of the same type; an absent value becomes
    // automation null rather than an empty string.
    return std::visit([](auto&& plain) { return OleVariant(std::move(plain)); }, std::move(*value));
}

void TDBGridExcelExport::checkCapacity() {
    // Example: 70,000 records into report.xls exceed 65,535 data rows, so the export stops with
    // the message before any server is reached.
    const std::uint64_t rows = static_cast<std::uint64_t>(dataSet().recordCount());
    if (std::optional<std::string> message = excelRowLimitMessage(fileName(), rows))
        throw EExportDBGridException(*message);
}

void TDBGridExcelExport::buildDocument(bool& result) {
    const OleVariant& app = server();
    // A server attached to rather than started keeps the visibility it already has.
    if (!reusedInstance())
        app.put("Visible", visible());                                     // 1
    app.get("WorkBooks").call("Add");                                      // 2
    // The sheet variant is captured by both lambdas below, so it is held for the whole walk.
    const OleVariant sheet = app.get("ActiveWorkbook").get("ActiveSheet"); // 3
    sheet.get("PageSetup")
        .put("Orientation",
             orientation() == TWordOrientation::woLandscape ? xlLandscape : xlPortrait); // 4

    const std::vector<TRecordColumn>& columns = columnTable();
    // Counts only visible columns, so hidden columns leave no gap in the sheet.
    int column = 1;
    for (const TRecordColumn& entry : columns) {
        if (!entry.isVisible)
            continue;
        const OleVariant range = sheet.get("Range", {excelCellAddress(column, 1)}); // 5
        // The title goes by reference through a local copy, so anything the server assigns through
        // it changes the copy, not the column table.
        OleVariant title = entry.titleCaption;
        range.put("Value", byRef(title)); // 6
        ++column;
    }

    int row = 1;
    walkRows(
        [&] {
            // Row 1 holds the titles, so the first record lands in row 2.
            ++row;
            int column = 1;
            for (const TRecordColumn& entry : columns) {
                // A visible column that cannot be exported is left blank but still advances the
                // column below.
                if (entry.canExport) {
                    const OleVariant range =
                        sheet.get("Range", {excelCellAddress(column, row)}); // 5
                    // A failed value is recorded and the walk goes on, but result false keeps the
                    // workbook from being saved.
                    try {
                        range.put("Value", cellValue(readCellValue(entry))); // 7
                    } catch (...) {
                        result = false;
                        handleExportError();
                    }
                }
                // Advances as the title loop does, so each value lands under its visible column's
                // title.
                if (entry.isVisible)
                    ++column;
            }
        },
        [&] {
            // Runs only when autoFit() is set; otherwise the columns keep the spreadsheet's
            // widths.
            if (!m_autoFit)
                return;
            try {
                sheet.get("Columns").call("AutoFit"); // 8
            } catch (const std::exception&) {
                // Fitting is a nicety: a spreadsheet that cannot fit its
                // columns still gets the rows.
            }
        });
}

void TDBGridExcelExport::closeOutput() {
    // Nothing is connected (no server reached, or already released), so there is nothing to close.
    if (server().isEmpty())
        return;
    if (close() == TOleServerClose::scNever) {
        // The workbook stays open: hand the server to the user.
        server().put("Visible", true); // 10
        return;
    }
    try {
        // Marking the workbook saved lets Close go through without the spreadsheet asking to save
        // changes.
        server().get("ActiveWorkbook").put("Saved", true); // 11
        // A server that was attached to is closed only under scAlways; one this export started is
        // closed unless scNever.
        if (close() == TOleServerClose::scAlways || !reusedInstance()) {
            server().get("ActiveWorkbook").call("Close"); // 12
            server().call("Quit");                        // 13
        }
        // Reached only when every call succeeded; after a failure the reference stays held for the
        // destructor's retry.
        releaseServer();
    } catch (...) {
        handleExportError();
    }
}
