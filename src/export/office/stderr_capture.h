#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

// Catches what is written to standard error (file descriptor 2) while it
// lives. libxlsxwriter prints its own lines there when a workbook fails
// ("[ERROR][./src/packager.c:NNN]: ...", "[ERROR] workbook_close(): ..."),
// before the program reports the failure itself; the batch mode promises one
// line per failure, so the library's lines are caught around its calls; the
// system's reason they name goes into the program's own message.
//
// The text goes to an anonymous file in memory (memfd), so a full disk does
// not stop it; at most kMaxText bytes are kept. When the redirection cannot
// be made, nothing is caught and standard error stays as it was.
//
// Threads: descriptor 2 is one for the whole process. Captures are
// serialised (a second one waits until the first has finished), and what any
// thread writes to standard error while a capture is active is caught too:
// use it around short library calls during which the program itself prints
// nothing (the spreadsheet's worker thread has ended before the workbook is
// closed).
class StderrCapture {
public:
    static constexpr std::size_t kMaxText = 4096;

    // Redirects descriptor 2 (after flushing the C stream stderr).
    StderrCapture();
    // Restores descriptor 2 and drops what was caught, unless finish() ran.
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores descriptor 2 and returns what was written since the
    // constructor. Later calls return "".
    std::string finish();

private:
    void restore();

    std::unique_lock<std::mutex> m_lock;
    int m_savedDescriptor = -1;
    int m_captureDescriptor = -1;
};

// The system's reason that libxlsxwriter's lines in `caught` name
// ("... System error = No space left on device"), from the last line that
// names one; "" when none does (or the reason is "Success", errno 0).
std::string librarySystemError(std::string_view caught);
