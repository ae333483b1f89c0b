// The export command of the main window: the save dialog picks the file and
// the format, the session runs the export behind the progress dialog, and the
// exported file is opened when "Open file after export" is checked.

#include "app/error_report.h"
#include "app/export_formats.h"
#include "app/file_opener.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "session/session_progress.h"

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

// The session's export progress shown in the window's progress dialog: the
// dialog opens with the first report, under the exporter's caption.
class DialogExportProgress : public SessionProgress {
public:
    explicit DialogExportProgress(TFORM_TRELMIMPORT& window)
        : m_window(window) {}

    bool report(const std::string& text, std::uint64_t position, std::uint64_t max) override {
        TProgressDialog& dialog = m_window.progressDialog1();
        if (!m_shown) {
            dialog.setCaption(text);
            dialog.show();
            m_shown = true;
        }
        bool aContinue = true;
        m_window.exportProgress(0, static_cast<std::uint32_t>(max),
                                static_cast<std::uint32_t>(position), text, aContinue);
        return aContinue;
    }

private:
    TFORM_TRELMIMPORT& m_window;
    bool m_shown = false;
};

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
    DialogExportProgress progress(*this);
    const ExportOutcome outcome = m_session->exportTo(format, fileName, &progress);
    m_progressDialog1->hide();
    switch (outcome.status) {
    case ExportStatus::Written:
        return true;
    case ExportStatus::Stopped:
        return false;
    case ExportStatus::Failed:
        break;
    }
    reportError(outcome.message.empty() ? "The export to " + fileName + " failed"
                                        : outcome.message);
    return false;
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
