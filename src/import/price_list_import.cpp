#include "import/price_list_import.h"

#include "import/line_reading_thread.h"
#include "import/line_text_converter.h"

#include <exception>
#include <memory>

namespace {

// Shows the wait pointer for its lifetime.
class WaitCursorScope {
public:
    explicit WaitCursorScope(WaitCursor* cursor)
        : m_cursor(cursor) {
        if (m_cursor)
            m_cursor->show();
    }
    ~WaitCursorScope() {
        if (m_cursor)
            m_cursor->restore();
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    WaitCursor* m_cursor;
};

// Calls sink.endFile() when it goes out of scope, also by an exception.
class EndFileScope {
public:
    explicit EndFileScope(ImportSink& sink)
        : m_sink(sink) {}
    ~EndFileScope() { m_sink.endFile(); }
    EndFileScope(const EndFileScope&) = delete;
    EndFileScope& operator=(const EndFileScope&) = delete;

private:
    ImportSink& m_sink;
};

} // namespace

ImportStatistics importPriceList(const std::string& fileName, ImportSink& sink,
                                 WaitCursor* waitCursor, const ImportOptions& options) {
    ImportStatistics statistics;
    sink.beginFile();
    EndFileScope endFile(sink);

    TrelmLineReader reader(fileName, kTrelmLineWidth, options.blockSize);
    // Used by the reading thread; read here once the last batch is in.
    LineTextConverter text(options.codePage);
    reader.setTextConverter(&text);
    if (reader.fileSize() > 0) {
        // A full line is 128 characters and a line feed at least.
        constexpr std::uint64_t kTypicalLineBytes = kTrelmLineWidth + 1;
        sink.expectLines(reader.fileSize() / kTypicalLineBytes + 1);
    }
    WaitCursorScope wait(waitCursor);

    // One preparer for each thread that lays out lines.
    const std::unique_ptr<LinePreparer> preparer = sink.makePreparer();
    const std::unique_ptr<LinePreparer> readingPreparer = preparer ? sink.makePreparer() : nullptr;
    LineReadingThread reading(reader, options.decimalSeparator, readingPreparer.get());
    for (;;) {
        std::unique_ptr<DecodedBatch> batch = reading.next();
        if (preparer && !batch->laidOut)
            layOutBatch(*batch, *preparer, options.decimalSeparator);
        statistics.linesRead += batch->linesRead;
        statistics.linesDiscarded += batch->readFailures;
        std::size_t nextPrepared = 0;
        for (std::size_t i = 0; i < batch->ends.size(); ++i) {
            try {
                if (!preparer) {
                    sink.addLine(batch->line(i), batch->decoded[i]);
                } else if (!batch->preparedOk[i] ||
                           !sink.addPrepared(batch->prepared[nextPrepared++])) {
                    const std::string_view line = batch->line(i);
                    sink.addLine(line, decodeLine(line, options.decimalSeparator));
                }
            } catch (const std::exception&) {
                // A line that cannot be stored is dropped; the next one follows.
                ++statistics.linesDiscarded;
            }
        }
        if (batch->endError)
            std::rethrow_exception(batch->endError);
        if (batch->last) {
            // The reading thread converted its last line before handing
            // over this batch.
            statistics.codePage = text.codePage();
            statistics.charactersReplaced = text.replaced();
            return statistics;
        }
        reading.recycle(std::move(batch));
    }
}
