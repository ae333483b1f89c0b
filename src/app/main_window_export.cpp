// The export command of the main window: the save dialog picks the file and
// the format, the session runs the export behind the progress dialog, and the
// exported file is opened when "Open file after export" is checked.
//
// While the export runs, the window takes no input but the progress
// window's (BusyScope), and every interval of the progress dialog the
// progress window is brought up to date and the event loop runs once, so
// that both windows repaint and Cancel (or Esc) is seen. Between those
// moments a report costs a counter increment.
//
// The session writes to a stand-in beside the target whose extension is the
// file type's (the document servers pick their format by it); the stand-in
// replaces the target only after a run that succeeded and was not
// cancelled, so a failed or cancelled export leaves the old file as it was.

#include "app/busy_scope.h"
#include "app/error_report.h"
#include "app/export_formats.h"
#include "app/export_messages.h"
#include "app/file_opener.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app/ui_translations.h"
#include "export/export_error.h"
#include "session/session_progress.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <optional>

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

// The exporters' own progress captions, shown translated.
[[maybe_unused]] constexpr const char* kExporterCaptions[] = {
    QT_TRANSLATE_NOOP("TFORM_TRELMIMPORT", "Exporting to MS Word..."),
    QT_TRANSLATE_NOOP("TFORM_TRELMIMPORT", "Exporting to MS Excel..."),
    QT_TRANSLATE_NOOP("TFORM_TRELMIMPORT", "Exporting to HTML..."),
    QT_TRANSLATE_NOOP("TFORM_TRELMIMPORT", "Exporting to CSV/Text...")};

// The session's export progress shown in the window's progress dialog: the
// dialog opens with the first report, under the exporter's caption. An
// exporter without one (XML) gets "Exporting to <format>...", so that every
// progress window has a title.
class DialogExportProgress : public SessionProgress {
public:
    DialogExportProgress(TFORM_TRELMIMPORT& window, BusyScope& busy, TExportFormat format)
        : m_window(window)
        , m_busy(busy)
        , m_fallbackCaption(
              fillIn(TFORM_TRELMIMPORT::tr("Exporting to %1..."), {exportFormatName(format)})) {}

    bool report(const std::string& reported, std::uint64_t position, std::uint64_t max) override {
        const std::string& text = reported.empty() ? m_fallbackCaption : reported;
        TProgressDialog& dialog = m_window.progressDialog1();
        if (!m_shown) {
            dialog.setCaption(TFORM_TRELMIMPORT::tr(text.c_str()).toStdString());
            dialog.show();
            m_busy.setAllowed(dialog.window());
            m_shown = true;
        }
        bool aContinue = true;
        m_window.exportProgress(0, static_cast<std::uint32_t>(max),
                                static_cast<std::uint32_t>(position), text, aContinue);
        return aContinue;
    }

private:
    TFORM_TRELMIMPORT& m_window;
    BusyScope& m_busy;
    std::string m_fallbackCaption;
    bool m_shown = false;
};

} // namespace

void TFORM_TRELMIMPORT::export1Click() {
    try {
        if (!m_services.fileDialogs->executeSave(m_saveDialog1))
            return;
        const std::optional<ExportChoice> choice =
            exportChoiceOf(m_saveDialog1.fileName, m_saveDialog1.filterIndex);
        if (!choice)
            return;
        // The next dialog proposes the type of what was written.
        m_saveDialog1.filterIndex = choice->filterIndex;
        const std::string fileName = m_saveDialog1.fileName;
        const std::uint64_t rows = std::uint64_t(std::max(0, data().rowCount()));
        if (!runExport(choice->format, fileName, choice->writeExtension))
            return;
        if (m_mnuOpenFile->isChecked()) {
            // The opener may answer after this command, or after the
            // window is gone.
            QPointer<TFORM_TRELMIMPORT> window(this);
            m_services.fileOpener->open(
                fileName, [window, rows, fileName](const std::string& reason) {
                    if (window)
                        window->showMessage(exportNotOpenedMessage(rows, fileName, reason));
                });
        }
    } catch (const std::exception& error) {
        reportError(error.what());
    }
}

bool TFORM_TRELMIMPORT::runExport(TExportFormat format, const std::string& fileName,
                                  const std::string& writeExtension) {
    if (!m_session->exportClasses().classOf(format))
        throw EExportDBGridException(exportNotAvailableMessage(format));

    // No other command may start while this one lets the event loop run.
    // It ends before any message box, which must take the user's input.
    // Every exporter writes every row of the table.
    const std::uint64_t rows = std::uint64_t(std::max(0, data().rowCount()));
    std::optional<BusyScope> busy(std::in_place);
    m_exportThrottle.setInterval(std::chrono::milliseconds(m_progressDialog1->interval()));
    m_exportThrottle.restart();
    DialogExportProgress progress(*this, *busy, format);
    const ExportOutcome outcome = m_session->exportTo(format, fileName, &progress, writeExtension);
    m_progressDialog1->hide();
    busy.reset();
    switch (outcome.status) {
    case ExportStatus::Written:
        showMessage(exportWrittenMessage(rows, fileName));
        return true;
    case ExportStatus::Stopped:
        // The stand-in is gone; the old file was never touched.
        showMessage(exportCancelledMessage(fileName));
        return false;
    case ExportStatus::Failed:
        break;
    }
    showMessage(exportFailedStatus(fileName));
    reportError(outcome.targetError ? exportRefusedMessage(fileName, outcome.message)
                                    : exportFailedMessage(fileName, outcome.message));
    return false;
}

void TFORM_TRELMIMPORT::exportProgress(std::uint32_t min, std::uint32_t max, std::uint32_t position,
                                       const std::string& text, bool& aContinue) {
    TProgressDialog& dialog = *m_progressDialog1;
    const bool last = position >= max;
    // Between due moments a report only asks whether the user stopped.
    if (!last && !m_exportThrottle.due()) {
        aContinue = !dialog.cancelled();
        if (!aContinue)
            dialog.hide();
        return;
    }
    dialog.setMin(min);
    dialog.setMax(max);
    dialog.setPosition(position);
    dialog.setCaption(tr(text.c_str()).toStdString());
    if (max != 0) {
        dialog.setText(
            tr("Exporting (%1% finished)").arg(progressPercent(position, max)).toStdString());
    }
    // Paints both windows and takes the Cancel button's click.
    if (dialog.isShown() && !last)
        dialog.refresh();
    aContinue = !dialog.cancelled();
    if (!aContinue || last)
        dialog.hide();
}
