#pragma once

// The five export formats (Word and Excel each under both file types they
// write) over the program's price-list table and grid, for tests that must
// hold for every exporter.

#include "db/data_source.h"
#include "export/db_grid_export.h"
#include "grid/db_grid.h"
#include "robustness_support.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace robustness {

struct ExportFormat {
    std::string name;      // shown in test names
    std::string extension; // of the target file, with the dot
    std::function<std::unique_ptr<TCustomDBGridExport>(TComponent* owner)> create;
};

inline void PrintTo(const ExportFormat& format, std::ostream* out) {
    *out << format.name;
}

// CSV, HTML, XML, Word (.doc, .docx) and Excel (.xls, .xlsx).
std::vector<ExportFormat> exportFormats();

// The price-list table with `rows` articles, and the price-list grid over it.
class PriceListGrid {
public:
    explicit PriceListGrid(int rows);

    TCsvDataSet& table() { return m_prices.table(); }
    TDBGrid& grid() { return m_grid; }
    TComponent& owner() { return m_owner; }
    const TempDir& dir() const { return m_prices.dir(); }

    // Runs `format` into `target` as the main window does. True when the run
    // succeeded: no exception, run() true and no error recorded.
    bool exportTo(const ExportFormat& format, const std::string& target,
                  TExportProgressEvent progress = {});

private:
    PriceListTable m_prices;
    TComponent m_owner;
    TDBGrid m_grid;
    TDataSource m_source;
};

} // namespace robustness
