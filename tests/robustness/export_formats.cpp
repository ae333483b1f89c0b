/*
 * Supplies the export format table and a session-backed grid for robustness tests. The grid's
 * constructor writes a generated price list into its temporary directory and imports it into a
 * session that has no working file. exportTo passes a progress function to the session through a
 * small SessionProgress adapter and reports success only when the session's outcome is Written.
 */
#include "export_formats.h"

#include "session/program_exporters.h"
#include "session/session_progress.h"

namespace robustness {

namespace {

// report ignores the message text and returns the function's answer, so returning false stops the
// export.
class FunctionProgress : public SessionProgress {
public:
    explicit FunctionProgress(PriceListGrid::Progress progress)
        : m_progress(std::move(progress)) {}
    bool hasHandler() const { return static_cast<bool>(m_progress); }
    bool report(const std::string&, std::uint64_t position, std::uint64_t max) override {
        return m_progress(position, max);
    }

private:
    PriceListGrid::Progress m_progress;
};

} // namespace

std::vector<ExportFormat> exportFormats() {
    return {
        {"Csv", ".csv", TExportFormat::efCSV},
        {"Html", ".htm", TExportFormat::efHTML},
        {"Xml", ".xml", TExportFormat::efXML},
        {"WordRtf", ".doc", TExportFormat::efWord},
        {"WordDocx", ".docx", TExportFormat::efWord},
        {"ExcelXls", ".xls", TExportFormat::efExcel},
        {"ExcelXlsx", ".xlsx", TExportFormat::efExcel},
    };
}

PriceListGrid::PriceListGrid(int rows)
    : m_session(programExportClasses(m_documentServers)) {
    std::string file;
    for (int i = 0; i < rows; ++i)
        file += trelmLine(std::to_string(100000 + i), "Artikel " + std::to_string(i)) + "\r\n";
    const std::string path = m_dir.write("prices.txt", file);
    m_session.openWithoutWorkingFile();
    m_session.importFile(path);
}

bool PriceListGrid::exportTo(const ExportFormat& format, const std::string& target,
                             Progress progress) {
    FunctionProgress relay(std::move(progress));
    const ExportOutcome outcome =
        m_session.exportTo(format.format, target, relay.hasHandler() ? &relay : nullptr);
    return outcome.status == ExportStatus::Written;
}

} // namespace robustness
