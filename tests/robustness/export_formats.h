#pragma once

// The five export formats (Word and Excel each under both file types they
// write) run through the program's session, for tests that must hold for
// every exporter.

#include "export/automation/automation_registry.h"
#include "export/export_class.h"
#include "export/office/builtin_servers.h"
#include "robustness_support.h"
#include "session/price_list_session.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace robustness {

struct ExportFormat {
    std::string name;      // shown in test names
    std::string extension; // of the target file, with the dot
    TExportFormat format;
};

inline void PrintTo(const ExportFormat& format, std::ostream* out) {
    *out << format.name;
}

// CSV, HTML, XML, Word (.doc, .docx) and Excel (.xls, .xlsx).
std::vector<ExportFormat> exportFormats();

// A session holding `rows` generated articles (no working file).
class PriceListGrid {
public:
    // Called with the rows written and the table's rows; false stops.
    using Progress = std::function<bool(std::uint64_t position, std::uint64_t max)>;

    explicit PriceListGrid(int rows);

    TCsvDataSet& table() { return m_session.table(); }
    PriceListSession& session() { return m_session; }
    const TempDir& dir() const { return m_dir; }

    // Runs `format` into `target` through the session, as the window and
    // the batch mode do. True when the export was written.
    bool exportTo(const ExportFormat& format, const std::string& target, Progress progress = {});

private:
    TempDir m_dir;
    AutomationRegistry m_documentServers = builtInServerRegistry();
    PriceListSession m_session;
};

} // namespace robustness
