// The export command of the main window: the save dialog picks the file and
// the format, one exporter runs behind the progress dialog, and the exported
// file is opened when "Open file after export" is checked.

#include "app/error_report.h"
#include "app/export_formats.h"
#include "app/file_opener.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "export/csv_export.h"
#include "export/export_error.h"

#include <QAction>
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace {

// p := position / max x 100, rounded to the nearest integer, a half to the
// even neighbour.
int progressPercent(std::uint32_t position, std::uint32_t max) {
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double percent = double(position) / double(max) * 100.0;
    const int rounded = int(std::nearbyint(percent));
    std::fesetround(oldMode);
    return rounded;
}

} // namespace

void TFORM_TRELMIMPORT::export1Click() {
    try {
        if (!m_services.fileDialogs->executeSave(m_saveDialog1))
            return;
        const std::optional<TExportFormat> format =
            exportFormatOfFilterIndex(m_saveDialog1.filterIndex);
        if (!format)
            return;
        const std::string fileName = m_saveDialog1.fileName;
        if (!runExport(*format, fileName))
            return;
        if (m_mnuOpenFile->isChecked())
            m_services.fileOpener->open(fileName);
    } catch (const std::exception& error) {
        reportError(error.what());
    }
}

bool TFORM_TRELMIMPORT::runExport(TExportFormat format, const std::string& fileName) {
    std::unique_ptr<TCustomDBGridExport> exporter = m_exportClasses.create(format, this);
    if (!exporter)
        throw EExportDBGridException(exportNotAvailableMessage(format));

    exporter->setGrid(m_dbGrid1.get());
    if (auto* csv = dynamic_cast<TDBGridCSVExport*>(exporter.get()))
        csv->setExportSeparator(TExportSeparator::esComma);
    exporter->setFileName(fileName);
    exporter->setOnProgress(
        [this](TCustomDBGridExport&, std::uint32_t min, std::uint32_t max, std::uint32_t position,
               const std::string& text,
               bool& aContinue) { exportProgress(min, max, position, text, aContinue); });
    m_progressDialog1->setCaption(exporter->caption());
    m_progressDialog1->show();

    bool result = false;
    try {
        result = exporter->run();
    } catch (...) {
        // No final report will close the progress window.
        m_progressDialog1->hide();
        throw;
    }
    if (!result || exporter->hadError()) {
        m_progressDialog1->hide();
        std::string message = exporter->lastExceptionMessage();
        if (message.empty())
            message = "The export to " + fileName + " failed";
        reportError(message);
        return false;
    }
    return true;
}

void TFORM_TRELMIMPORT::exportProgress(std::uint32_t min, std::uint32_t max, std::uint32_t position,
                                       const std::string& text, bool& aContinue) {
    TProgressDialog& dialog = *m_progressDialog1;
    dialog.setMin(min);
    dialog.setMax(max);
    dialog.setPosition(position);
    dialog.setCaption(text);
    if (max != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Exporting (%d%% finished)",
                      progressPercent(position, max));
        dialog.setText(line);
    }
    aContinue = !dialog.cancelled();
    if (!aContinue || position >= max)
        dialog.hide();
}
