#pragma once

#include "base/code_pages.h"
#include "import/trelm_line_decoder.h"
#include "import/trelm_line_reader.h"
#include "table/csv_row_formatter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Reading a Trelm price-list file into a table, line by line, in file order.
//
// importPriceList() is the loop; the table behind it is reached through an
// ImportSink, the wait (hourglass) mouse pointer through a WaitCursor. The
// sequence for one file:
//
//   sink.beginFile()            suspend the table's attached controls
//   open the file               on failure: sink.endFile(), raise EInOutError
//   sink.expectLines(n)         when the file has a size: about how many lines
//   waitCursor.show()
//   until the end of the file:  (an error in the end test stops the import)
//       read a line, decode it, sink.addLine(line, fields)
//                               (an error in these three is discarded with
//                                that line; the loop goes on)
//                               or, with a preparer (sink.makePreparer()),
//                               lay it out and sink.addPrepared(prepared),
//                               addLine when either declines
//   waitCursor.restore()        always once shown, also after an error
//   sink.endFile()              always, also after an error
//
// Rows already in the table stay; nothing is sorted.
//
// The file is read, decoded and laid out a batch of lines ahead on a second
// thread; the sink and the wait pointer are called on the calling thread
// only, in the order above.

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
    // needs the sink's full path (it then comes to addLine): `out` is as
    // before.
    virtual bool prepare(const DecodedLine& fields, PreparedLines& out) = 0;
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

    // One line of the file with its 13 decoded fields. The table appends a
    // new row, sets each column from `fields` (text positions and EAN from
    // `text`, prices from `price` when it has a value) discarding the error of
    // each column by itself, and posts the row. An exception thrown from here
    // discards this line only. The views are valid during the call only.
    virtual void addLine(std::string_view line, const DecodedLine& fields) = 0;

    // A preparer of this import's lines, asked for after expectLines() once
    // for each thread that lays out lines (the reading thread and the
    // importing thread); nullptr (the default) sends every line to addLine.
    virtual std::unique_ptr<LinePreparer> makePreparer() { return nullptr; }

    // A line that the preparer laid out: stores it as addLine would store
    // the line and returns true, or returns false without storing anything
    // and the line comes to addLine. An exception discards the line, as
    // from addLine.
    virtual bool addPrepared(PreparedLine /*line*/) { return false; }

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

struct ImportOptions {
    // The user's locale's decimal separator for the price fields.
    char decimalSeparator = '.';
    // Bytes read from the file at a time.
    std::size_t blockSize = TrelmLineReader::kDefaultBlockSize;
    // The code page of the file's text (line_text_converter.h): recognised
    // from its bytes by default; the lines reach the sink in Windows-1252.
    CodePage codePage = CodePage::Automatic;
};

struct ImportStatistics {
    std::uint64_t linesRead = 0;      // lines the file gave, discarded ones included
    std::uint64_t linesDiscarded = 0; // lines lost to an error while reading or adding them
    // The code page the file was read in (Windows-1252 for a file of plain
    // ASCII under Automatic) and the characters that became '?' because
    // Windows-1252 lacks them. Set when the import reaches the file's end.
    CodePage codePage = CodePage::Windows1252;
    std::uint64_t charactersReplaced = 0;
};

// Imports the file fileName into `sink` as described above. waitCursor may
// be null (no pointer to show). Throws EInOutError when the file cannot be
// opened ("File not found", ...) or testing for its end fails; the lines added
// until then stay added.
ImportStatistics importPriceList(const std::string& fileName, ImportSink& sink,
                                 WaitCursor* waitCursor, const ImportOptions& options = {});
