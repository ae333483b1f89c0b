#pragma once

#include "app/event_throttle.h"
#include "session/session_progress.h"

#include <chrono>
#include <cstdint>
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

    bool cancelled() const { return m_cancelled; }
    // Whether the progress window was shown during this import.
    bool wasShown() const { return m_shown; }

private:
    TProgressDialog& m_dialog;
    std::string m_fileName;
    BusyScope* m_busy;
    std::chrono::milliseconds m_showAfter;
    EventThrottle m_throttle;
    EventThrottle::Clock::time_point m_start;
    bool m_shown = false;
    bool m_cancelled = false;
};
