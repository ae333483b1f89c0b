#include "export_formats.h"

#include "export/automation/excel_export.h"
#include "export/csv_export.h"
#include "export/html_export.h"
#include "export/xml/xml_export.h"
#include "grid/price_list_grid.h"
#include "import/table_import_sink.h"
#include "export/automation/word_export.h"
#include "export/office/builtin_servers.h"

namespace robustness {

std::vector<ExportFormat> exportFormats() {
    const auto make = [](auto tag) {
        return [](TComponent* owner) -> std::unique_ptr<TCustomDBGridExport> {
            return std::make_unique<typename decltype(tag)::type>(owner);
        };
    };
    // The Word and Excel exports on the built-in servers, kept for the process.
    static AutomationRegistry documentServers = builtInServerRegistry();
    const auto office = [](auto tag) {
        return [](TComponent* owner) -> std::unique_ptr<TCustomDBGridExport> {
            return std::make_unique<typename decltype(tag)::type>(owner, documentServers);
        };
    };
    const auto csv = [](TComponent* owner) -> std::unique_ptr<TCustomDBGridExport> {
        auto exporter = std::make_unique<TDBGridCSVExport>(owner);
        exporter->setExportSeparator(TExportSeparator::esComma);
        return exporter;
    };
    return {
        {"Csv", ".csv", csv},
        {"Html", ".htm", make(std::type_identity<TDBGridHTMLExport>{})},
        {"Xml", ".xml", make(std::type_identity<TDBGridXMLExport>{})},
        {"WordRtf", ".doc", office(std::type_identity<TDBGridWordExport>{})},
        {"WordDocx", ".docx", office(std::type_identity<TDBGridWordExport>{})},
        {"ExcelXls", ".xls", office(std::type_identity<TDBGridExcelExport>{})},
        {"ExcelXlsx", ".xlsx", office(std::type_identity<TDBGridExcelExport>{})},
    };
}

PriceListGrid::PriceListGrid(int rows)
    : m_grid(&m_owner) {
    std::string file;
    for (int i = 0; i < rows; ++i)
        file += trelmLine(std::to_string(100000 + i), "Artikel " + std::to_string(i)) + "\r\n";
    const std::string path = m_prices.dir().write("prices.txt", file);
    importFile(m_prices.table(), path, nullptr, '.');
    setupPriceListGrid(m_grid);
    m_source.setDataSet(&m_prices.table());
    m_grid.setDataSource(&m_source);
}

bool PriceListGrid::exportTo(const ExportFormat& format, const std::string& target,
                             TExportProgressEvent progress) {
    std::unique_ptr<TCustomDBGridExport> exporter = format.create(&m_owner);
    exporter->setGrid(&m_grid);
    exporter->setFileName(target);
    exporter->setOnProgress(std::move(progress));
    try {
        const bool result = exporter->run();
        return result && !exporter->hadError();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace robustness
