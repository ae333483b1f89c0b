/*
 * Drives the progress dialog from the import's byte counts. The constructor sets the throttle to
 * the dialog's interval and notes the start time. report() ignores calls the throttle does not let
 * through, shows the dialog only after showAfter has passed, then sets the bar and text. finish(),
 * which the destructor also runs, hides the dialog and clears the busy scope's allowed window.
 */
#include "app/import_progress_display.h"

#include "app/busy_scope.h"
#include "app/event_throttle.h"
#include "app/progress_dialog.h"
#include "app/ui_translations.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

ImportProgressDisplay::ImportProgressDisplay(TProgressDialog& dialog, std::string fileName,
                                             BusyScope* busy, std::chrono::milliseconds showAfter)
    : m_dialog(dialog)
    , m_fileName(std::move(fileName))
    , m_busy(busy)
    , m_showAfter(showAfter)
    , m_throttle(std::chrono::milliseconds(dialog.interval()))
    , m_start(EventThrottle::Clock::now()) {}

ImportProgressDisplay::~ImportProgressDisplay() {
    // Running finish here hides the window even when the import is left by an exception.
    finish();
}

bool ImportProgressDisplay::report(std::uint64_t bytesRead, std::uint64_t fileSize) {
    // Once cancelled, every later call returns false without touching the dialog.
    if (m_cancelled)
        return false;
    if (!m_throttle.due())
        return true;
    if (m_rowsArrived) {
        m_rowsArrived();
        // The grid lays the new rows out in one pass of the event loop and
        // paints them in the next.
        EventThrottle::pump();
        EventThrottle::pump();
    }
    if (!m_shown) {
        if (EventThrottle::Clock::now() - m_start < m_showAfter)
            return true;
        const std::string name = std::filesystem::path(m_fileName).filename().string();
        m_dialog.setCaption(fillIn(
            QCoreApplication::translate("ImportProgressDisplay", "Importing %1..."), {name}));
        m_dialog.setText({});
        m_dialog.setMin(0);
        m_dialog.setMax(1000);
        m_dialog.setPosition(0);
        m_dialog.show();
        m_shown = true;
        if (m_busy)
            m_busy->setAllowed(m_dialog.window());
    }
    // The bar counts thousandths, so any file size fits the dialog's range.
    const std::uint64_t done = std::min(bytesRead, fileSize);
    // An empty file counts as finished. For example, 250 of 1,000 bytes gives 0.25, position 250
    // and the text 25%.
    const double fraction = fileSize ? double(done) / double(fileSize) : 1.0;
    m_dialog.setPosition(std::uint32_t(std::lround(fraction * 1000.0)));
    m_dialog.setText(
        QCoreApplication::translate("ImportProgressDisplay", "Importing (%1% finished)")
            .arg(int(std::lround(fraction * 100.0)))
            .toStdString());
    m_dialog.refresh();
    // A cancel seen here makes this report and every later one return false.
    if (m_dialog.cancelled())
        m_cancelled = true;
    return !m_cancelled;
}

void ImportProgressDisplay::finish() {
    if (m_shown && m_dialog.isShown())
        m_dialog.hide();
    m_shown = false;
    if (m_busy)
        m_busy->setAllowed(nullptr);
}
