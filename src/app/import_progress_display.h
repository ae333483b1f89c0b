#pragma once

#include "app/event_throttle.h"
#include "import/price_list_import.h"

#include <chrono>
#include <cstdint>
#include <string>

class BusyScope;
class TProgressDialog;

// The progress of a price-list import as the window shows it: a progress
// window captioned "Importing <file>..." with a bar of the bytes read of the
// file's size, the text "Importing (n% finished)" and a Cancel button.
//
// report() is the import's progress callback: called often (every line is
// fine), it shows the window once the import has run for showAfter (a
// small file never flashes a window), brings it up to date every interval
// of the dialog and lets the event loop run then. It returns false once the
// user cancelled: the import then stops, keeping the rows read so far.
// finish() closes the window. The dialog and the busy scope are not owned
// and outlive the display; UI thread only.
class ImportProgressDisplay {
public:
    ImportProgressDisplay(TProgressDialog& dialog, std::string fileName, BusyScope* busy,
                          std::chrono::milliseconds showAfter = std::chrono::milliseconds(300));
    ~ImportProgressDisplay();
    ImportProgressDisplay(const ImportProgressDisplay&) = delete;
    ImportProgressDisplay& operator=(const ImportProgressDisplay&) = delete;

    // `bytesRead` of `fileSize` bytes read; false: stop the import.
    bool report(std::uint64_t bytesRead, std::uint64_t fileSize);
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

// Feeds the import of one file into `inner` (the table's sink) and reports
// its progress to `display`. The bytes read are estimated from the lines
// stored so far and the file's size (the reader reads ahead, so the lines
// are what has really arrived in the table). After a cancel the remaining
// lines are read but no longer stored.
class ProgressImportSink : public ImportSink {
public:
    ProgressImportSink(ImportSink& inner, ImportProgressDisplay& display, std::uint64_t fileSize);

    void beginFile() override { m_inner.beginFile(); }
    void expectLines(std::uint64_t lines) override;
    void addLine(std::string_view line, const DecodedLine& fields) override;
    std::unique_ptr<LinePreparer> makePreparer() override { return m_inner.makePreparer(); }
    bool addPrepared(PreparedLine line) override;
    void endFile() override { m_inner.endFile(); }

    // Lines handed on to the table.
    std::uint64_t linesStored() const { return m_stored; }

private:
    // After one more line: reports, and remembers a stop.
    void reportLine();

    ImportSink& m_inner;
    ImportProgressDisplay& m_display;
    std::uint64_t m_fileSize;
    double m_bytesPerLine = 130.0;
    std::uint64_t m_stored = 0;
    bool m_stopped = false;
};
