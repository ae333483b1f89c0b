#include "excel_export.h"

#include "builtin_servers.h"
#include "excel_address.h"
#include "excel_sheet_limits.h"
#include "db/data_set.h"
#include "export/export_error.h"
#include "ole_server_connection.h"

#include <cstdint>
#include <exception>

namespace {

constexpr const char* excelProgId = "Excel.Application";

// The spreadsheet counts its orientations from 1.
constexpr std::int32_t xlPortrait = 1;
constexpr std::int32_t xlLandscape = 2;

} // namespace

TDBGridExcelExport::TDBGridExcelExport(TComponent* owner)
    : TDBGridExcelExport(owner, defaultAutomationRegistry()) {}

TDBGridExcelExport::TDBGridExcelExport(TComponent* owner, AutomationRegistry& registry)
    : TCustomDBGridExport(owner)
    , m_registry(&registry) {
    setCaption("Exporting to MS Excel...");
}

TDBGridExcelExport::~TDBGridExcelExport() {
    // Closes the server as closeOutput() does. An error of it has nobody left
    // to reach: it is dropped, and m_server releases the reference anyway.
    try {
        closeOutput();
    } catch (...) {
    }
}

OleVariant TDBGridExcelExport::cellValue(std::optional<FieldValue> value) {
    if (!value)
        return OleVariant::null();
    return std::visit([](auto&& plain) { return OleVariant(std::move(plain)); }, std::move(*value));
}

bool TDBGridExcelExport::generateOutput() {
    // A table larger than the sheet is refused before the server is started
    // or any row sent: the user learns it at once and in words.
    try {
        const std::uint64_t rows = static_cast<std::uint64_t>(dataSet().recordCount());
        if (std::optional<std::string> message = excelRowLimitMessage(fileName(), rows))
            throw EExportDBGridException(*message);
    } catch (...) {
        m_server = OleVariant();
        handleExportError();
        return false;
    }
    m_reusedInstance = true;
    try {
        OleServerConnection connection = attachOrStartOleServer(*m_registry, excelProgId);
        m_server = std::move(connection.server);
        m_reusedInstance = connection.reusedInstance;
    } catch (...) {
        m_server = OleVariant();
        m_reusedInstance = false;
        handleExportError();
        // Nothing can be generated: the run fails, so an existing target file
        // is kept and the window reports the recorded error.
        return false;
    }

    bool result = true;
    try {
        buildWorkbook(result);
    } catch (...) {
        // A call outside the values failed: the rest is skipped, and what was
        // built so far is saved unless a value failed before.
        handleExportError();
    }
    return result;
}

void TDBGridExcelExport::buildWorkbook(bool& result) {
    if (!m_reusedInstance)
        m_server.put("Visible", m_visible);                                     // 1
    m_server.get("WorkBooks").call("Add");                                      // 2
    const OleVariant sheet = m_server.get("ActiveWorkbook").get("ActiveSheet"); // 3
    sheet.get("PageSetup")
        .put("Orientation",
             m_orientation == TWordOrientation::woLandscape ? xlLandscape : xlPortrait); // 4

    const std::vector<TRecordColumn>& columns = columnTable();
    int column = 1;
    for (const TRecordColumn& entry : columns) {
        if (!entry.isVisible)
            continue;
        const OleVariant range = sheet.get("Range", {excelCellAddress(column, 1)}); // 5
        OleVariant title = entry.titleCaption;
        range.put("Value", byRef(title)); // 6
        ++column;
    }

    int row = 1;
    walkRows(
        [&] {
            ++row;
            int column = 1;
            for (const TRecordColumn& entry : columns) {
                if (entry.canExport) {
                    const OleVariant range =
                        sheet.get("Range", {excelCellAddress(column, row)}); // 5
                    try {
                        range.put("Value", cellValue(readCellValue(entry))); // 7
                    } catch (...) {
                        result = false;
                        handleExportError();
                    }
                }
                if (entry.isVisible)
                    ++column;
            }
        },
        [&] {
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

void TDBGridExcelExport::saveOutput() {
    TCustomDBGridExport::saveOutput();
    if (m_server.isEmpty())
        return;
    try {
        OleVariant name = fileName();
        m_server.get("ActiveWorkbook").call("SaveAs", {byRef(name)}); // 9
    } catch (...) {
        handleExportError();
    }
}

void TDBGridExcelExport::closeOutput() {
    if (m_server.isEmpty())
        return;
    if (m_close == TOleServerClose::scNever) {
        // The workbook stays open: hand the server to the user.
        m_server.put("Visible", true); // 10
        return;
    }
    try {
        m_server.get("ActiveWorkbook").put("Saved", true); // 11
        if (m_close == TOleServerClose::scAlways || !m_reusedInstance) {
            m_server.get("ActiveWorkbook").call("Close"); // 12
            m_server.call("Quit");                        // 13
        }
        m_server = OleVariant();
    } catch (...) {
        handleExportError();
    }
}
