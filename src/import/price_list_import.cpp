#include "import/price_list_import.h"

#include "import/import_report.h"
#include "import/line_reading_thread.h"
#include "import/line_text_converter.h"

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <string>

std::string outOfMemoryMessage(std::uint64_t rows) {
    return "out of memory after " + groupedDigits(rows) + " rows";
}

// Shows the wait pointer for its lifetime.
class PriceListReading::WaitScope {
public:
    explicit WaitScope(WaitCursor* cursor)
        : m_cursor(cursor) {
        if (m_cursor)
            m_cursor->show();
    }
    ~WaitScope() {
        if (m_cursor)
            m_cursor->restore();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    WaitCursor* m_cursor;
};

PriceListReading::PriceListReading(const std::string& fileName, ImportSink& sink,
                                   WaitCursor* waitCursor, const ImportOptions& options,
                                   ImportProgress* progress)
    : m_sink(sink)
    , m_progress(progress)
    , m_file(sink) {
    try {
        m_reader = std::make_unique<TrelmLineReader>(fileName, kTrelmLineWidth, options.blockSize);
        // Used by the reading thread; read here once the last batch is in.
        m_text = std::make_unique<LineTextConverter>(options.codePage);
        m_reader->setTextConverter(m_text.get());
        if (m_reader->fileSize() > 0) {
            // A full line is 128 characters and a line feed at least.
            constexpr std::uint64_t kTypicalLineBytes = kTrelmLineWidth + 1;
            sink.expectLines(m_reader->fileSize() / kTypicalLineBytes + 1);
        }
        if (!m_reader->waitForData(0)) {
            // A FIFO whose writer has not come yet: wait for it as every
            // reading tool does, where the window lets the user cancel.
            constexpr int kReportEvery = 100; // milliseconds
            while (!m_reader->waitForData(progress ? kReportEvery : -1)) {
                if (progress && !progress->report(0, 0)) {
                    m_result.stopped = true;
                    m_ended = true;
                    return;
                }
            }
        }
        LineTextConverter& text = *m_text;
        m_reader->sample([&text](std::string_view piece) { text.addSample(piece); });
        m_wait = std::make_unique<WaitScope>(waitCursor);
        m_preparer = sink.makePreparer();
        m_reading = std::make_unique<LineReadingThread>(*m_reader, options.decimalSeparator,
                                                        m_preparer.get());
    } catch (const std::bad_alloc&) {
        throw EImportError(outOfMemoryMessage(0));
    }
}

PriceListReading::~PriceListReading() {
    finish();
}

void PriceListReading::finish() noexcept {
    m_ended = true;
    // The reading thread stops before the reader and the preparer it uses
    // go; the wait pointer is restored before endFile().
    m_reading.reset();
    m_wait.reset();
}

bool PriceListReading::readBatch() {
    if (m_ended)
        return false;
    try {
        return readBatchOrThrow();
    } catch (const std::bad_alloc&) {
        finish();
        throw EImportError(outOfMemoryMessage(m_result.rowsAdded));
    } catch (...) {
        finish();
        throw;
    }
}

bool PriceListReading::readBatchOrThrow() {
    std::unique_ptr<DecodedBatch> batch;
    if (!m_progress) {
        batch = m_reading->next();
    } else {
        // A slow source (a FIFO, a network share) must not freeze the
        // window: while the next batch is slow to come, the progress hears
        // again about ten times a second.
        constexpr auto kReportEvery = std::chrono::milliseconds(100);
        while (!(batch = m_reading->nextWithin(kReportEvery))) {
            if (!m_progress->report(m_bytesStored, m_reader->fileSize())) {
                m_result.stopped = true;
                finish();
                return false;
            }
        }
    }
    m_result.linesRead += batch->linesRead;
    m_result.unreadNumbers += batch->unreadNumbers;
    std::size_t nextPrepared = 0;
    for (std::size_t i = 0; i < batch->ends.size(); ++i) {
        const PreparedLine* prepared = nullptr;
        PreparedLine laidOut;
        if (batch->laidOut && batch->preparedOk[i]) {
            laidOut = batch->prepared[nextPrepared++];
            prepared = &laidOut;
        }
        try {
            m_sink.addLine(batch->line(i), batch->decoded[i], prepared);
            ++m_result.rowsAdded;
        } catch (const ELineRejected&) {
            // The line's content cannot be stored: it is skipped.
            ++m_result.linesSkipped;
        }
    }
    if (batch->endError)
        std::rethrow_exception(batch->endError);
    m_bytesStored = batch->bytesConsumed;
    const bool goOn = !m_progress || m_progress->report(m_bytesStored, m_reader->fileSize());
    if (batch->last) {
        // The reading thread converted its last line before handing over
        // this batch.
        m_result.codePage = m_text->codePage();
        m_result.charactersReplaced = m_text->replaced();
        m_result.codePageClearCut = m_text->clearCut();
        for (std::size_t i = 0; i < m_result.linesInOtherCodePages.size(); ++i)
            m_result.linesInOtherCodePages[i] = m_text->linesIn(static_cast<CodePage>(i));
        m_result.ctrlZLine = m_reader->ctrlZCut().line;
        m_result.bytesAfterCtrlZ = m_reader->ctrlZCut().bytesNotRead;
        finish();
        return false;
    }
    if (!goOn) {
        // The reading thread stops when it goes.
        m_result.stopped = true;
        finish();
        return false;
    }
    m_reading->recycle(std::move(batch));
    return true;
}

ImportResult importPriceList(const std::string& fileName, ImportSink& sink, WaitCursor* waitCursor,
                             const ImportOptions& options, ImportProgress* progress) {
    PriceListReading reading(fileName, sink, waitCursor, options, progress);
    while (reading.readBatch()) {
    }
    return reading.result();
}
