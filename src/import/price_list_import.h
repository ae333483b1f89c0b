#pragma once

#include "base/code_pages.h"
#include "base/file_error.h"
#include "import/trelm_line_decoder.h"
#include "import/trelm_line_reader.h"
#include "table/csv_row_formatter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Reading a Trelm price-list file into a table, line by line, in file order.
//
// importPriceList() is the loop; the table behind it is reached through an
// ImportSink, the wait (hourglass) mouse pointer through a WaitCursor, the
// progress display through an ImportProgress. The sequence for one file:
//
//   sink.beginFile()            suspend the table's attached controls
//   open the file               on failure: sink.endFile(), raise EInOutError
//   sink.expectLines(n)         when the file has a size: about how many lines
//   a FIFO: wait for its writer  with a progress, progress.report(0, 0) about
//                               ten times a second meanwhile: false stops
//                               the wait and the import
//   the code page recognised    from the whole file or an even sample of it
//   waitCursor.show()
//   until the end of the file:  (an error in the end test or in reading a
//                                line stops the import with that error)
//       read a line, decode it  (with a preparer, sink.makePreparer(), the
//                                line is also laid out ahead)
//       sink.addLine(line, fields, prepared)
//                               ELineRejected: that line is skipped and the
//                               loop goes on; out of memory or any other
//                               error stops the import (EImportError for
//                               memory)
//       after each batch of lines: progress.report(bytes, size); false stops
//                               the import after the lines read so far;
//                               while the next batch is slow to come (a
//                               FIFO), progress.report(bytes, size) about
//                               ten times a second: false stops it too
//   waitCursor.restore()        always once shown, also after an error
//   sink.endFile()              always, also after an error
//
// Rows already in the table stay, and so do the rows added before an error
// or a stop; nothing is sorted.
//
// The file is read, decoded and laid out a batch of lines ahead on a second
// thread; the sink, the wait pointer and the progress are called on the
// calling thread only, in the order above.

// Lines laid out ahead of the sink, as the table stores them: for each, its
// cell texts in one line and where each cell starts.
using PreparedLines = CsvRowFormatter::Rows;
using PreparedLine = CsvRowFormatter::Row;

// Lays out decoded lines for the sink on the reading thread, so that the
// importing thread only stores them. It is made by the sink before the first
// line and then used by the reading thread alone: it holds its own copy of
// everything it needs and touches nothing the sink changes.
class LinePreparer {
public:
    virtual ~LinePreparer() = default;

    // Lays out `fields` as the next line of `out`. False when the line
    // is left to the sink (`out` is as before).
    virtual bool prepare(const DecodedLine& fields, PreparedLines& out) = 0;
};

// The content of one line cannot be stored (its key duplicates another
// row's, ...): thrown by a sink, the import skips the line and goes on.
class ELineRejected : public FileError {
public:
    explicit ELineRejected(const std::string& message)
        : FileError(message) {}
};

// The import ended early for a reason that is not the content of a line:
// "out of memory after 424,187 rows". The rows added until then stay.
class EImportError : public FileError {
public:
    explicit EImportError(const std::string& message)
        : FileError(message) {}
};

// The table side of an import. Called on the importing thread only.
class ImportSink {
public:
    virtual ~ImportSink() = default;

    // First call of every import, before the file is opened. The table
    // suspends the updates of its attached controls here.
    virtual void beginFile() {}

    // An estimate of the lines to come, from the file's size (the table
    // reserves room for its rows once instead of growing step by step).
    // Only a hint: the file may hold more or fewer lines.
    virtual void expectLines(std::uint64_t /*lines*/) {}

    // A preparer of this import's lines for the reading thread, asked for
    // after expectLines(); nullptr (the default): lines are not laid out
    // ahead.
    virtual std::unique_ptr<LinePreparer> makePreparer() { return nullptr; }

    // One line of the file with its 13 decoded fields, and, when the
    // preparer laid it out, that layout (else nullptr). The table appends a
    // new row, sets each column from `fields` (text positions and EAN from
    // `text`, prices from `price` when it has a value) discarding the error of
    // each column by itself, and posts the row. Throws ELineRejected when
    // the line's content cannot be stored; any other exception ends the
    // import. The views are valid during the call only.
    virtual void addLine(std::string_view line, const DecodedLine& fields,
                         const PreparedLine* prepared) = 0;

    // Last call of every import that called beginFile(), also when opening or
    // reading failed. The table resumes its attached controls, which refresh
    // once. Must not throw.
    virtual void endFile() {}
};

// The mouse pointer's wait shape. The application provides it; the core
// never touches the window system.
class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    virtual void show() = 0;    // set the wait (hourglass) shape
    virtual void restore() = 0; // back to the default shape; must not throw
};

// How far an import has come, and the user's wish to stop it. Called on the
// importing thread after each batch of lines is stored (1,024 lines, so
// many times a second: throttle the display), and about ten times a second
// while the next batch is slow to come.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    // bytesRead: bytes of the file taken in so far; fileSize: the file's
    // size, 0 when it has none (a FIFO). False asks the import to stop: the
    // lines stored so far stay, no further line is stored.
    virtual bool report(std::uint64_t bytesRead, std::uint64_t fileSize) = 0;
};

struct ImportOptions {
    // The user's locale's decimal separator for the price fields.
    char decimalSeparator = '.';
    // Bytes read from the file at a time.
    std::size_t blockSize = TrelmLineReader::kDefaultBlockSize;
    // The code page of the file's text (line_text_converter.h): recognised
    // from its bytes by default; the lines reach the sink in Windows-1252.
    CodePage codePage = CodePage::Automatic;
};

// What an import did.
struct ImportResult {
    std::uint64_t linesRead = 0;    // lines the file gave before the import ended
    std::uint64_t rowsAdded = 0;    // rows the table stored
    std::uint64_t linesSkipped = 0; // lines whose content could not be stored
    bool stopped = false;           // the progress asked to stop before the end
    // The code page the file was read in (Windows-1252 for a file of plain
    // ASCII under Automatic) and the characters that became '?' because
    // Windows-1252 lacks them.
    CodePage codePage = CodePage::Windows1252;
    std::uint64_t charactersReplaced = 0;
    // False when the code page was recognised on evidence that was not
    // clear-cut (the other reading came close).
    bool codePageClearCut = true;
    // Lines read in another code page than codePage, because they clearly
    // read in that one (a file that mixes code pages), by code page.
    std::array<std::uint64_t, 6> linesInOtherCodePages{};
    // A Ctrl-Z ended the file before more than padding: the line it stands
    // in (0: none) and the bytes behind it that were not read.
    std::uint64_t ctrlZLine = 0;
    std::uint64_t bytesAfterCtrlZ = 0;
    // Number fields left empty because their text is no number.
    std::uint64_t unreadNumbers = 0;
};

// "out of memory after 424,187 rows": the message of the EImportError that
// ends an import for lack of memory after `rows` rows.
std::string outOfMemoryMessage(std::uint64_t rows);

class LineReadingThread;
class LineTextConverter;
class TrelmLineReader;

// The same import at the pace of its caller: each readBatch() stores the
// next batch of lines into the sink, so that a caller can take the rows
// away between batches (the batch mode hands them to an export and empties
// the table again). Opening the file, the FIFO wait, the wait pointer, the
// progress, the errors and the result are those of importPriceList(), which
// is this class run to the end; sink.endFile() is called when the object
// goes, also after an error.
class PriceListReading {
public:
    // beginFile(), opens the file and waits for a FIFO's writer. Throws as
    // importPriceList() does.
    PriceListReading(const std::string& fileName, ImportSink& sink, WaitCursor* waitCursor,
                     const ImportOptions& options = {}, ImportProgress* progress = nullptr);
    ~PriceListReading();
    PriceListReading(const PriceListReading&) = delete;
    PriceListReading& operator=(const PriceListReading&) = delete;

    // Stores the next batch of lines (at most DecodedBatch::kLines) and
    // reports the progress; false once the file has ended or the progress
    // asked to stop (no further call stores anything). Throws as
    // importPriceList() does; the lines stored until then stay.
    bool readBatch();
    bool ended() const { return m_ended; }

    // What the import did so far; complete once ended().
    const ImportResult& result() const { return m_result; }

private:
    // beginFile() when made, endFile() when gone.
    struct FileScope {
        explicit FileScope(ImportSink& fileSink)
            : sink(fileSink) {
            sink.beginFile();
        }
        ~FileScope() { sink.endFile(); }
        FileScope(const FileScope&) = delete;
        FileScope& operator=(const FileScope&) = delete;
        ImportSink& sink;
    };
    class WaitScope;

    bool readBatchOrThrow();
    // Ends the reading: the reading thread stops, the wait pointer goes.
    void finish() noexcept;

    ImportSink& m_sink;
    ImportProgress* m_progress;
    ImportResult m_result;
    bool m_ended = false;
    // Bytes of the file whose lines are stored, for the progress told while
    // the next batch is slow to come.
    std::uint64_t m_bytesStored = 0;
    // Declared in the order they are made, so that they go in reverse: the
    // reading thread first, endFile() last.
    FileScope m_file;
    std::unique_ptr<TrelmLineReader> m_reader;
    std::unique_ptr<LineTextConverter> m_text;
    std::unique_ptr<WaitScope> m_wait;
    std::unique_ptr<LinePreparer> m_preparer;
    std::unique_ptr<LineReadingThread> m_reading;
};

// Imports the file fileName into `sink` as described above. waitCursor and
// progress may be null. Throws EInOutError when the file cannot be opened
// ("File not found", ...) or reading it fails, EImportError when memory runs
// out, and what the sink throws other than ELineRejected; the lines added
// until then stay added.
ImportResult importPriceList(const std::string& fileName, ImportSink& sink, WaitCursor* waitCursor,
                             const ImportOptions& options = {}, ImportProgress* progress = nullptr);
