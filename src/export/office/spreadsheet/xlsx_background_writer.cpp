/*
 * Stores the .xlsx sheet rows on a worker thread while cells still arrive. The worker first feeds
 * the records already in the spool's file, up to the byte count given at construction, into an
 * XlsxSheetBody, then each run that push() queues. One mutex guards the queue and the closing and
 * cancelled flags. A single condition variable wakes both the producer waiting for room and the
 * worker waiting for work. The destructor sets cancelled before stop() so the worker quits without
 * draining; finish() calls stop() alone, so every queued run is stored first.
 */
#include "export/office/spreadsheet/xlsx_background_writer.h"

#include "export/office/spreadsheet/spreadsheet_spool.h"
#include "export/office/spreadsheet/xlsx_sheet_xml.h"
#include "export/office/spreadsheet/xlsx_writer.h"

XlsxBackgroundWriter::XlsxBackgroundWriter(const SpreadsheetSpool& spool, std::uint64_t fileBytes)
    : m_spool(spool)
    , m_prefixBytes(fileBytes)
    , m_body(std::make_unique<XlsxSheetBody>()) {
    // Started in the body, after every member run() touches has been constructed.
    m_worker = std::thread([this] { run(); });
}

XlsxBackgroundWriter::~XlsxBackgroundWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    stop();
}

void XlsxBackgroundWriter::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void XlsxBackgroundWriter::push(std::string_view records) {
    std::unique_lock lock(m_mutex);
    // Bounds memory: at most kMaxQueuedBlocks copied runs wait, and each pop by the worker
    // notifies to release a waiting push.
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueuedBlocks || m_cancelled; });
    m_queue.emplace_back(records);
    lock.unlock();
    m_changed.notify_all();
}

// The records that were in the spool's file when the writer started.
void XlsxBackgroundWriter::writePrefix(int& row, int& column) {
    SpreadsheetSpool::Reader reader(m_spool, m_prefixBytes);
    SpreadsheetCellView cell;
    while (reader.next(cell)) {
        m_body->add(cell);
        row = cell.row;
        column = cell.column;
        // Looks at the cancel flag only at a column-1 cell of a row whose number is a multiple of
        // 256, so a long prefix takes the lock rarely instead of once per cell.
        if ((cell.row & 0xFF) == 0 && cell.column == 1) {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;
        }
    }
}

void XlsxBackgroundWriter::run() {
    int row = 0;
    int column = 0;
    try {
        writePrefix(row, column);
    } catch (const std::exception&) {
        m_failed = true; // the spool file could not be read, the rows not stored
    }
    SpreadsheetCellView cell;
    for (;;) {
        std::string block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            // Cancellation returns at once and drops queued runs; closing returns only once the
            // queue is empty, so a stop() after the last push still stores every cell.
            if (m_cancelled || (m_queue.empty() && m_closing))
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        if (m_failed)
            continue; // drain the queue; finish() reports the failure
        try {
            std::size_t position = 0;
            while (position < block.size()) {
                // row and column carry the previous cell's position from the prefix and across
                // runs; decode reads and updates them along with position.
                SpreadsheetSpool::decode(block.data(), position, row, column, cell);
                m_body->add(cell);
            }
        } catch (const std::exception&) {
            m_failed = true; // the rows could not be stored (or out of memory)
        }
    }
}

bool XlsxBackgroundWriter::finish(const SpreadsheetOutputFile& file,
                                  const SpreadsheetSheetLayout& layout) {
    stop();
    // Read without the lock: stop() has joined the worker, so its last write to m_failed is
    // visible here.
    if (m_failed)
        return false;
    std::unique_ptr<XlsxSheetBody> body = std::move(m_body);
    writeXlsxPackage(file, *body, layout);
    return true;
}
