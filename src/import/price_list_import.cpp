#include "import/price_list_import.h"

#include "import/import_report.h"
#include "import/line_reading_thread.h"
#include "import/line_text_converter.h"

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <string>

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

std::string outOfMemoryMessage(std::uint64_t rows) {
    return "out of memory after " + groupedDigits(rows) + " rows";
}

ImportResult importPriceList(const std::string& fileName, ImportSink& sink, WaitCursor* waitCursor,
                             const ImportOptions& options, ImportProgress* progress) {
    ImportResult result;
    sink.beginFile();
    EndFileScope endFile(sink);

    try {
        TrelmLineReader reader(fileName, kTrelmLineWidth, options.blockSize);
        // Used by the reading thread; read here once the last batch is in.
        LineTextConverter text(options.codePage);
        reader.setTextConverter(&text);
        if (reader.fileSize() > 0) {
            // A full line is 128 characters and a line feed at least.
            constexpr std::uint64_t kTypicalLineBytes = kTrelmLineWidth + 1;
            sink.expectLines(reader.fileSize() / kTypicalLineBytes + 1);
        }
        if (!reader.waitForData(0)) {
            // A FIFO whose writer has not come yet: wait for it as every
            // reading tool does, where the window lets the user cancel.
            constexpr int kReportEvery = 100; // milliseconds
            while (!reader.waitForData(progress ? kReportEvery : -1)) {
                if (progress && !progress->report(0, 0)) {
                    result.stopped = true;
                    return result;
                }
            }
        }
        reader.sample([&text](std::string_view piece) { text.addSample(piece); });
        WaitCursorScope wait(waitCursor);

        const std::unique_ptr<LinePreparer> preparer = sink.makePreparer();
        LineReadingThread reading(reader, options.decimalSeparator, preparer.get());
        std::uint64_t bytesStored = 0;
        for (;;) {
            std::unique_ptr<DecodedBatch> batch;
            if (!progress) {
                batch = reading.next();
            } else {
                // A slow source (a FIFO, a network share) must not freeze
                // the window: while the next batch is slow to come, the
                // progress hears again about ten times a second.
                constexpr auto kReportEvery = std::chrono::milliseconds(100);
                while (!(batch = reading.nextWithin(kReportEvery))) {
                    if (!progress->report(bytesStored, reader.fileSize())) {
                        result.stopped = true;
                        return result;
                    }
                }
            }
            result.linesRead += batch->linesRead;
            result.unreadNumbers += batch->unreadNumbers;
            std::size_t nextPrepared = 0;
            for (std::size_t i = 0; i < batch->ends.size(); ++i) {
                const PreparedLine* prepared = nullptr;
                PreparedLine laidOut;
                if (batch->laidOut && batch->preparedOk[i]) {
                    laidOut = batch->prepared[nextPrepared++];
                    prepared = &laidOut;
                }
                try {
                    sink.addLine(batch->line(i), batch->decoded[i], prepared);
                    ++result.rowsAdded;
                } catch (const ELineRejected&) {
                    // The line's content cannot be stored: it is skipped.
                    ++result.linesSkipped;
                }
            }
            if (batch->endError)
                std::rethrow_exception(batch->endError);
            bytesStored = batch->bytesConsumed;
            const bool goOn = !progress || progress->report(bytesStored, reader.fileSize());
            if (batch->last) {
                // The reading thread converted its last line before handing
                // over this batch.
                result.codePage = text.codePage();
                result.charactersReplaced = text.replaced();
                result.codePageClearCut = text.clearCut();
                for (std::size_t i = 0; i < result.linesInOtherCodePages.size(); ++i)
                    result.linesInOtherCodePages[i] = text.linesIn(static_cast<CodePage>(i));
                result.ctrlZLine = reader.ctrlZCut().line;
                result.bytesAfterCtrlZ = reader.ctrlZCut().bytesNotRead;
                return result;
            }
            if (!goOn) {
                // The reading thread stops when it goes out of scope.
                result.stopped = true;
                return result;
            }
            reading.recycle(std::move(batch));
        }
    } catch (const std::bad_alloc&) {
        throw EImportError(outOfMemoryMessage(result.rowsAdded));
    }
}
