#pragma once

#include "import/price_list_import.h"
#include "import/trelm_line_decoder.h"
#include "import/trelm_line_reader.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Lines read and decoded (or laid out) by the reading thread, handed to the
// importing thread in file order.
struct DecodedBatch {
    // Large enough that handing batches over costs little next to them.
    static constexpr std::size_t kLines = 1024;

    std::string text;              // the kept characters of the lines, back to back
    std::vector<std::size_t> ends; // end of each line in `text`
    // Every line decoded, views into `text`.
    std::vector<DecodedLine> decoded;
    // With a preparer, once laidOut: whether each line was laid out, and the
    // laid-out lines in order. They keep their room from batch to batch.
    bool laidOut = false;
    std::vector<bool> preparedOk;
    PreparedLines prepared;
    std::uint64_t linesRead = 0;     // lines the file gave
    std::uint64_t unreadNumbers = 0; // number fields left empty (unreadNumbers())
    std::uint64_t bytesConsumed = 0; // the reader's bytesConsumed() behind these lines
    std::exception_ptr endError;     // the end test or a read failed behind these lines
    bool last = false;               // no batch follows

    // Empties the batch for the next lines, keeping its memory.
    void clear() {
        text.clear();
        ends.clear();
        decoded.clear();
        laidOut = false;
        preparedOk.clear();
        prepared.clear();
        linesRead = 0;
        unreadNumbers = 0;
        bytesConsumed = 0;
        endError = nullptr;
        last = false;
    }

    std::string_view line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// Lays out the decoded lines of `batch` with `preparer` and marks it
// laidOut. A line that cannot be laid out for lack of memory is left to the
// sink.
void layOutBatch(DecodedBatch& batch, LinePreparer& preparer);

// Reads and decodes a price list on a thread of its own while the importing
// thread stores the lines. With a preparer it also lays out the batches
// it reads while the importing thread still has batches to store
// (layOutBatch); the rest the sink lays out itself on the importing thread,
// so that neither thread idles while the other has work. The batches come out in file
// order. At most kQueuedBatches batches wait, so memory stays bounded
// (a batch holds 1,024 lines of at most 128 kept characters, and as many
// laid-out rows of about as many). The reader and
// the preparer are used by the thread only, from construction until the
// last batch or destruction.
class LineReadingThread {
public:
    static constexpr std::size_t kQueuedBatches = 4;

    // preparer may be null: the lines are then only decoded.
    LineReadingThread(TrelmLineReader& reader, char decimalSeparator, LinePreparer* preparer)
        : m_reader(reader)
        , m_decimalSeparator(decimalSeparator)
        , m_preparer(preparer)
        , m_thread([this] { run(); }) {}

    // Stops the thread (it ends its current read first) and waits for it.
    ~LineReadingThread();

    LineReadingThread(const LineReadingThread&) = delete;
    LineReadingThread& operator=(const LineReadingThread&) = delete;

    // The next batch in file order; waits for it. Throws what stopped the
    // reading thread (std::bad_alloc) when no batch is left.
    std::unique_ptr<DecodedBatch> next();
    // The same, waiting at most `wait`: nullptr when no batch came in time.
    std::unique_ptr<DecodedBatch> nextWithin(std::chrono::milliseconds wait);

    // Hands a stored batch back for the next lines (so that the reading
    // thread fills memory already mapped instead of allocating afresh).
    void recycle(std::unique_ptr<DecodedBatch> batch);

private:
    void run();
    // Takes the first queued batch; rethrows the failure when none is left.
    // REQUIRES: `lock` holds m_mutex, and a batch or a failure is there.
    std::unique_ptr<DecodedBatch> takeFront(std::unique_lock<std::mutex>& lock);
    // The next batch's lines and their decoded fields.
    void fill(DecodedBatch& batch);
    // A batch handed back by recycle(), nullptr when none is spare.
    std::unique_ptr<DecodedBatch> takeSpare();

    TrelmLineReader& m_reader;
    const char m_decimalSeparator;
    LinePreparer* const m_preparer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<DecodedBatch>> m_queue;
    std::vector<std::unique_ptr<DecodedBatch>> m_spare;
    std::exception_ptr m_failure;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the members above exist
};
