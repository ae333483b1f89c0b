#pragma once

#include "export/office/spreadsheet/spreadsheet_layout.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class SpreadsheetOutputFile;
class SpreadsheetSpool;
class XlsxSheetBody;

// Writes the .xlsx worksheet's rows on a worker thread while cells still
// arrive, compressed on a second one (XlsxSheetBody).
//
// The workbook starts it once a sheet, still in row order, has grown to a
// few thousand rows (see SpreadsheetWorkbook::setCell). The worker
// first decodes the records the spool had moved to its file by then, then
// the runs of records the workbook hands on (the spool's block listener), and
// generates and deflates the rows of the sheet; saving then only has to wait
// for the worker and write the package around them (writeXlsxPackage). The
// output is the same as writeXlsxWorkbook's.
// The pipeline holds at most kMaxQueuedBlocks runs: push() waits while the
// worker is that far behind, so memory stays bounded.
//
// Valid only while every cell arrives in row order: the owner discards the
// writer (the destructor stops the worker and writes nothing) as soon as a
// cell arrives out of order.
// Threads: push() and finish() are called by the owner's thread; the spool
// must outlive the writer.
class XlsxBackgroundWriter {
public:
    static constexpr std::size_t kMaxQueuedBlocks = 8;

    // Starts the worker on the first `fileBytes` bytes of the spool's file;
    // the records after them come through push().
    XlsxBackgroundWriter(const SpreadsheetSpool& spool, std::uint64_t fileBytes);
    ~XlsxBackgroundWriter();
    XlsxBackgroundWriter(const XlsxBackgroundWriter&) = delete;
    XlsxBackgroundWriter& operator=(const XlsxBackgroundWriter&) = delete;

    // Queues a copy of a run of complete spool records that follows the
    // records queued before (or the file prefix, for the first run).
    void push(std::string_view records);

    // Waits until the worker has written every queued cell, then writes the
    // workbook to file.descriptor(). Returns false, writing nothing, when the
    // worker failed (the spool could not be read, the compressed rows not
    // stored: the caller then writes the workbook the plain way, which
    // reports such an error). Throws SpreadsheetError when the final write
    // fails. The writer is used up afterwards.
    bool finish(const SpreadsheetOutputFile& file, const SpreadsheetSheetLayout& layout);

private:
    void run();
    void writePrefix(int& row, int& column);
    void stop();

    const SpreadsheetSpool& m_spool;
    std::uint64_t m_prefixBytes;
    std::unique_ptr<XlsxSheetBody> m_body;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;
    bool m_closing = false; // no more blocks will come
    bool m_cancelled = false;
    bool m_failed = false; // the spool could not be read or the rows stored
    std::thread m_worker;
};
