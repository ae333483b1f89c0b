#pragma once

#include "app/event_throttle.h"
#include "session/session_progress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class BusyScope;
class TProgressDialog;

// The progress of a price-list import as the window shows it: a progress
// window captioned "Importing <file>..." with a bar of the bytes read of the
// file's size, the text "Importing (n% finished)" and a Cancel button.
//
// report() is the import's progress callback (the session calls it after
// each batch of lines), it shows the window once the import has run for showAfter (a
// small file never flashes a window), brings it up to date every interval
// of the dialog and lets the event loop run then. It returns false once the
// user cancelled: the import then stops, keeping the rows read so far.
// finish() closes the window. The dialog and the busy scope are not owned
// and outlive the display; UI thread only.
//
// With a rowsArrived action, the rows stored so far are shown as they come:
// at the first report (so the first screen of rows is painted at once, long
// before the window shows) and then every interval, the action runs and the
// event loop paints what it changed.
class ImportProgressDisplay : public SessionProgress {
public:
    ImportProgressDisplay(TProgressDialog& dialog, std::string fileName, BusyScope* busy,
                          std::chrono::milliseconds showAfter = std::chrono::milliseconds(300));
    ~ImportProgressDisplay() override;
    ImportProgressDisplay(const ImportProgressDisplay&) = delete;
    ImportProgressDisplay& operator=(const ImportProgressDisplay&) = delete;

    // `bytesRead` of `fileSize` bytes read; false: stop the import.
    bool report(std::uint64_t bytesRead, std::uint64_t fileSize);
    // The session's import progress: the bytes read of the file's size.
    bool report(const std::string&, std::uint64_t position, std::uint64_t max) override {
        return report(position, max);
    }
    void finish();
    // What shows the rows stored so far (the grid takes them, the counter
    // counts them); called from report().
    void setRowsArrived(std::function<void()> rowsArrived) {
        m_rowsArrived = std::move(rowsArrived);
    }

    bool cancelled() const { return m_cancelled; }
    // Whether the progress window was shown during this import.
    bool wasShown() const { return m_shown; }

private:
    TProgressDialog& m_dialog;
    std::string m_fileName;
    BusyScope* m_busy;
    std::function<void()> m_rowsArrived;
    std::chrono::milliseconds m_showAfter;
    EventThrottle m_throttle;
    EventThrottle::Clock::time_point m_start;
    bool m_shown = false;
    bool m_cancelled = false;
};
