#include "import/line_reading_thread.h"

#include "import/in_out_error.h"
#include "import/trelm_layout.h"

#include <new>

LineReadingThread::~LineReadingThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::unique_ptr<DecodedBatch> LineReadingThread::next() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_failure; });
    return takeFront(lock);
}

std::unique_ptr<DecodedBatch> LineReadingThread::nextWithin(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, wait, [this] { return !m_queue.empty() || m_failure; }))
        return nullptr;
    return takeFront(lock);
}

std::unique_ptr<DecodedBatch> LineReadingThread::takeFront(std::unique_lock<std::mutex>& lock) {
    if (m_queue.empty())
        std::rethrow_exception(m_failure);
    std::unique_ptr<DecodedBatch> batch = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return batch;
}

void LineReadingThread::recycle(std::unique_ptr<DecodedBatch> batch) {
    std::lock_guard lock(m_mutex);
    m_spare.push_back(std::move(batch));
}

void LineReadingThread::run() {
    for (;;) {
        std::unique_ptr<DecodedBatch> batch = takeSpare();
        try {
            if (!batch)
                batch = std::make_unique<DecodedBatch>();
            batch->clear();
            fill(*batch);
        } catch (...) {
            // Out of memory: the import ends behind the lines handed over
            // so far.
            std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
            m_changed.notify_all();
            return;
        }
        const bool last = batch->last;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kQueuedBatches || m_stopping; });
        if (m_stopping)
            return;
        m_queue.push_back(std::move(batch));
        lock.unlock();
        m_changed.notify_all();
        if (last)
            return;
    }
}

std::unique_ptr<DecodedBatch> LineReadingThread::takeSpare() {
    std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return nullptr;
    std::unique_ptr<DecodedBatch> batch = std::move(m_spare.back());
    m_spare.pop_back();
    return batch;
}

void LineReadingThread::fill(DecodedBatch& batch) {
    batch.text.reserve(DecodedBatch::kLines * kTrelmLineWidth);
    batch.ends.reserve(DecodedBatch::kLines);
    while (batch.ends.size() < DecodedBatch::kLines) {
        try {
            if (m_reader.atEnd()) {
                batch.last = true;
                break;
            }
            const std::string_view line = m_reader.readLine();
            ++batch.linesRead;
            batch.text.append(line);
        } catch (const EInOutError&) {
            // A failed read ends the import behind the lines read before
            // it: what follows would be read from the wrong place.
            batch.endError = std::current_exception();
            batch.last = true;
            break;
        }
        batch.ends.push_back(batch.text.size());
    }
    batch.bytesConsumed = m_reader.bytesConsumed();
    // The text is complete: the views into it stay valid from here on.
    batch.decoded.reserve(batch.ends.size());
    for (std::size_t i = 0; i < batch.ends.size(); ++i) {
        batch.decoded.push_back(decodeLine(batch.line(i), m_decimalSeparator));
        batch.unreadNumbers += unreadNumbers(batch.decoded.back());
    }
    if (!m_preparer)
        return;
    // The importing thread has batches to store: lay this one out here.
    // When it waits instead, it gets this one as it is and lays it out
    // itself, so that neither thread idles while the other has work.
    bool importerBusy = false;
    {
        std::lock_guard lock(m_mutex);
        importerBusy = !m_queue.empty();
    }
    if (importerBusy)
        layOutBatch(batch, *m_preparer);
}

void layOutBatch(DecodedBatch& batch, LinePreparer& preparer) {
    const std::size_t lines = batch.ends.size();
    batch.preparedOk.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        try {
            batch.preparedOk[i] = preparer.prepare(batch.decoded[i], batch.prepared);
        } catch (const std::bad_alloc&) {
            // No memory for the layout: the line is left to the sink, which
            // meets the shortage itself when it has to.
            batch.preparedOk[i] = false;
        }
    }
    batch.laidOut = true;
}
