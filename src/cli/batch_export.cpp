#include "cli/batch_export.h"

#include "cli/staged_target.h"
#include "db/data_source.h"
#include "db/format_settings.h"
#include "export/automation/office_export_classes.h"
#include "export/csv_export.h"
#include "export/html_export.h"
#include "export/xml/xml_export.h"
#include "grid/db_grid.h"
#include "grid/price_list_grid.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "table/csv_data_set.h"

#include <memory>

namespace {

// The table's FileName: never read or written (the table neither loads nor
// saves), it only prefixes the table's own error messages.
constexpr const char* kBatchTableName = "trelm-viewer batch table";

// A message on one line: line breaks become blanks.
std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    return text;
}

// The window's arrangement of the price-list table, its data source and the
// grid, without a working file.
class PriceListDocument {
public:
    PriceListDocument()
        : m_grid(&m_owner) {
        setupPriceListTable(m_table);
        m_table.setFileName(kBatchTableName);
        m_table.setCaseInsensitive(true);
        m_table.setLoadsFromFile(false);
        m_table.setSavesChanges(false);
        m_table.open();
        m_source.setDataSet(&m_table);
        setupPriceListGrid(m_grid);
        m_grid.setDataSource(&m_source);
    }

    TComponent& owner() { return m_owner; }
    TCsvDataSet& table() { return m_table; }
    TDBGrid& grid() { return m_grid; }

private:
    TComponent m_owner;
    TDBGrid m_grid;
    TDataSource m_source;
    TCsvDataSet m_table;
};

void importPriceLists(TCsvDataSet& table, const std::vector<std::string>& priceLists,
                      CodePage codePage) {
    for (const std::string& priceList : priceLists) {
        try {
            importFile(table, priceList, nullptr, formatSettings().decimalSeparator, codePage);
        } catch (const std::exception& error) {
            throw BatchError(oneLine("cannot read price list " + priceList + ": " + error.what()));
        }
    }
}

// Ends the progress display whatever way the export leaves.
class ProgressFinisher {
public:
    explicit ProgressFinisher(BatchProgress* progress)
        : m_progress(progress) {}
    ~ProgressFinisher() {
        if (m_progress)
            m_progress->finish();
    }
    ProgressFinisher(const ProgressFinisher&) = delete;
    ProgressFinisher& operator=(const ProgressFinisher&) = delete;

private:
    BatchProgress* m_progress;
};

void exportGrid(PriceListDocument& document, const BatchExportRequest& request,
                StagedTarget& target, BatchProgress* progress) {
    const std::string failed = "export to " + request.fileName + " failed: ";

    std::unique_ptr<TCustomDBGridExport> exporter =
        batchExportClasses().create(request.format, &document.owner());
    exporter->setGrid(&document.grid());
    if (auto* csv = dynamic_cast<TDBGridCSVExport*>(exporter.get()))
        csv->setExportSeparator(TExportSeparator::esComma);
    exporter->setFileName(target.writeName());
    if (progress) {
        exporter->setOnProgress([progress](TCustomDBGridExport& sender, std::uint32_t,
                                           std::uint32_t max, std::uint32_t position,
                                           const std::string& text, bool&) {
            progress->report(text.empty() ? sender.caption() : text, position, max);
        });
    }

    bool result = false;
    {
        ProgressFinisher finisher(progress);
        try {
            result = exporter->run();
        } catch (const std::exception& error) {
            throw BatchError(oneLine(failed + target.describe(error.what())));
        }
    }
    if (!result || exporter->hadError()) {
        std::string reason = target.describe(exporter->lastExceptionMessage());
        if (reason.empty())
            reason = "the exporter gave no reason";
        throw BatchError(oneLine(failed + reason));
    }
    // The document servers are closed with the exporter, before the move.
    exporter.reset();
    try {
        target.commit();
    } catch (const StagedTargetError& error) {
        throw BatchError(oneLine(error.what()));
    }
}

} // namespace

TExportClassRegistry batchExportClasses() {
    TExportClassRegistry registry;
    registerOfficeExportClasses(registry);
    registry.registerClass(TExportFormat::efHTML, exportClassOf<TDBGridHTMLExport>());
    registry.registerClass(TExportFormat::efCSV, exportClassOf<TDBGridCSVExport>());
    registry.registerClass(TExportFormat::efXML, exportClassOf<TDBGridXMLExport>());
    return registry;
}

void runBatchExport(const BatchExportRequest& request, BatchProgress* progress) {
    // A target that cannot be written is found before any work is done.
    std::unique_ptr<StagedTarget> target;
    try {
        target = std::make_unique<StagedTarget>(request.fileName);
    } catch (const StagedTargetError& error) {
        throw BatchError(oneLine(error.what()));
    }
    PriceListDocument document;
    importPriceLists(document.table(), request.priceLists, request.codePage);
    if (request.sortList) {
        try {
            document.table().sort(*request.sortList, true);
        } catch (const std::exception& error) {
            throw BatchError(oneLine(error.what()));
        }
    }
    exportGrid(document, request, *target, progress);
}
