#pragma once

#include "db/field.h"
#include "export/export_file.h"
#include "grid/component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TColumn;
class TCustomCsvDataSet;
class TDBGrid;
class TDataSet;
class TField;
class TCustomDBGridExport;

// One grid column as an export run sees it. Entry i of the column table
// describes grid column i, invisible columns included.
struct TRecordColumn {
    bool isVisible = false;
    // isVisible, bound to a field, and the field's type is exportable.
    bool canExport = false;
    std::string titleCaption;
    TColumn* column = nullptr; // not owned
    TField* field = nullptr;   // not owned; nullptr when the column has no field
};

// Progress of a run: min is always 0, max the table's record count read once
// before the first row, position the rows written so far, text the exporter's
// caption. The handler sets aContinue (true on entry) to false to stop after
// the row just written.
using TExportProgressEvent =
    std::function<void(TCustomDBGridExport& sender, std::uint32_t min, std::uint32_t max,
                       std::uint32_t position, const std::string& text, bool& aContinue)>;
using TExportNotifyEvent = std::function<void(TCustomDBGridExport& sender)>;

// Rows that arrive while a run writes them: the batch mode reads its price
// lists into the table a slice at a time while the export walks them, so
// that the table never holds more than one slice, whatever the lists' size.
class ExportRowFeed {
public:
    virtual ~ExportRowFeed() = default;
    // Replaces the rows of the table behind the grid with the next slice;
    // false, the table empty, when no rows are left. An exception (a price
    // list that cannot be read, more rows than the target holds) ends the
    // walk, and the run fails.
    virtual bool nextRows() = 0;
    // About how many rows come in all: the progress reports' max until the
    // rows written pass it.
    virtual std::uint64_t expectedRows() const = 0;
};

// The common base of the grid exporters. An exporter is pointed at a grid and
// a file; run() writes the grid's columns, in grid order under their titles,
// and every row of the table behind the grid, first to last in the table's
// current order. Each format supplies generateOutput(), saveOutput() and
// closeOutput().
//
// Run sequence:
//   1. no grid                                 -> EExportDBGridException "No grid assigned"
//   2. no data source or no table behind it    -> EExportDBGridException
//                                                 "Dataset or DataSource unassigned"
//   3. collectColumns()
//   4. result := generateOutput()
//   5. result true: saveOutput()
//   6. closeOutput()
//   7. return result
// An exception that leaves step 4 or 5 leaves run() at once.
//
// Files: a format that writes a file streams it through openOutputFile() while
// it walks the rows; the base saveOutput() renames the finished temporary file
// over the target. A run that fails (result false, or an exception) leaves an
// existing target byte for byte as it was. The target is never deleted first.
//
// Errors during generation go through handleExportError(): it records
// lastExceptionMessage(), marks hadError(), and then either raises the error
// again (silent() false) or calls onException() and lets the format go on.
//
// Ownership: the grid and its table are not owned. When a component with the
// same owner as the exporter is removed and it is the grid, grid() becomes
// nullptr. Single-threaded: the UI thread; the events are called from inside
// run().
class TCustomDBGridExport : public TComponent {
public:
    explicit TCustomDBGridExport(TComponent* owner = nullptr);
    ~TCustomDBGridExport() override;

    // Text of every progress report; each format sets its own.
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption) { m_caption = caption; }
    TDBGrid* grid() const { return m_grid; }
    void setGrid(TDBGrid* grid) { m_grid = grid; }
    const std::string& fileName() const { return m_fileName; }
    void setFileName(const std::string& fileName) { m_fileName = fileName; }
    // Whether FileName is a stand-in that the caller moves over the user's
    // file when the run succeeded (the session's staging): the streamed
    // formats then write it in place. Otherwise (the default) they write a
    // temporary file beside it and rename it over FileName only when the run
    // saves, so that a failed run leaves the file as it was.
    bool fileNameIsStaged() const { return m_fileNameIsStaged; }
    void setFileNameIsStaged(bool staged) { m_fileNameIsStaged = staged; }
    // True (the default): an error while generating is recorded and the run
    // goes on; false: it leaves run().
    bool silent() const { return m_silent; }
    void setSilent(bool silent) { m_silent = silent; }
    const TExportProgressEvent& onProgress() const { return m_onProgress; }
    void setOnProgress(TExportProgressEvent handler) { m_onProgress = std::move(handler); }
    // Called after an error was recorded, in silent mode only.
    const TExportNotifyEvent& onException() const { return m_onException; }
    void setOnException(TExportNotifyEvent handler) { m_onException = std::move(handler); }
    // The message of the last error handled; never cleared.
    const std::string& lastExceptionMessage() const { return m_lastExceptionMessage; }
    // Whether the last run handled an error (also a silent one); reset by run().
    bool hadError() const { return m_hadError; }

    // The column table of the last run.
    int columnCount() const { return static_cast<int>(m_columnTable.size()); }
    const std::vector<TRecordColumn>& columnTable() const { return m_columnTable; }

    // True when the output was generated and saved; false when a value could
    // not be read (the target and any other destination are left untouched).
    bool run();

    // The rows a run writes: table row indexes, ascending (a copy of the
    // grid's selected rows); nullopt, the default, writes every row. Rows out
    // of range are left out. The walk and its reports count only these.
    void setRowSelection(std::optional<std::vector<int>> rows) { m_rowSelection = std::move(rows); }
    const std::optional<std::vector<int>>& rowSelection() const { return m_rowSelection; }

    // Where the rows come from while the run walks them (not owned; nullptr,
    // the default: the table's rows as they are). With a feed the table
    // starts empty and each slice is walked first to last; a run whose feed
    // failed fails and saves nothing. REQUIRES: no row selection with a feed.
    void setRowFeed(ExportRowFeed* feed) { m_rowFeed = feed; }

    // False for the field types that hold no plain value (unknown, blobs,
    // graphics, OLE, cursors, ADT, arrays, references, datasets, variants,
    // interfaces, GUIDs); true for all others.
    static bool isExportableField(const TField& field);

protected:
    void notification(TComponent* component, TOperation operation) override;

    // Calls onProgress() and gives its answer (true when none is assigned).
    bool reportProgress(std::uint32_t min, std::uint32_t max, std::uint32_t position,
                        const std::string& text);
    // Builds the whole output. True means success.
    virtual bool generateOutput() = 0;
    // Commits the file opened by openOutputFile() during this run, if any;
    // raises its error (EOutputError "Cannot create file %s: %r",
    // "Cannot open file %s: %r").
    virtual void saveOutput();
    // Releases what the generation opened.
    virtual void closeOutput() = 0;
    // REQUIRES: called inside a catch block of the format. See the class comment.
    void handleExportError();
    // Rebuilds the column table from the grid.
    void collectColumns();

    // --- Services for the formats, valid inside run() --------------------------
    // The table behind the grid.
    TDataSet& dataSet() const;
    // Starts this run's target file (see ExportFile) and gives the sink to
    // stream it to. The file replaces the target in saveOutput().
    OutputSink& openOutputFile();

    // The row walk every format uses:
    //   N := record count; report (0, N, 0)
    //   suspend the attached controls; bookmark the current row; first row
    //   while not at the end: writeRow(); next row; k := rows written;
    //                         report (0, N, k) answered false -> last row
    //   writeFooter(); report (0, N, N)
    //   whatever happened: back to the bookmark when it is still valid (an
    //   error doing so goes through handleExportError), resume the controls
    // The answers of the first and last reports are not consulted. An error
    // leaves after the cursor was restored.
    //
    // When the table is a TCustomCsvDataSet and every exported field is a
    // plain data field of it (TStringField, TIntegerField, TFloatField), the
    // rows are read by index without moving the cursor through each one; the
    // cursor still goes to the first row before and to the end after, so the
    // reports, the bookmark, the controls and the final position are the same.
    //
    // With a row feed the walk takes slice after slice from it and reads each
    // slice's rows as above; max is the feed's expectation, or the rows
    // written when they pass it, and the last report is (0, k, k) for the k
    // rows written.
    void walkRows(const std::function<void()>& writeRow, const std::function<void()>& writeFooter);

    // The plain string value of entry's field in the row that writeRow() is
    // writing: a string as stored, an integer in decimal, a floating-point
    // value in general format (15 significant digits) with the decimal
    // separator of formatSettings(); no display format, no currency. Returns
    // false, with text empty, when the field is null.
    // REQUIRES: entry.canExport. Raises what reading the field raises.
    bool readCellText(const TRecordColumn& entry, std::string& text) const;

    // The value of entry's field in the row that writeRow() is writing, as
    // typed: a string field's text as stored, a 32-bit integer for the integer
    // kinds, a double for the floating-point and currency kinds, a Boolean;
    // any other kind as its plain string. Empty when the field is null.
    // REQUIRES: entry.canExport. Raises what reading the field raises.
    std::optional<FieldValue> readCellValue(const TRecordColumn& entry) const;

private:
    // Whether the fields of the column table can be read by row index.
    bool canReadByRowIndex(const TCustomCsvDataSet& table) const;
    // The rows of walkRows() taken from the row feed; `written` counts them.
    void walkFeedRows(TDataSet& table, const std::function<void()>& writeRow,
                      std::uint32_t& written);

    std::string m_caption;
    TDBGrid* m_grid = nullptr;
    std::string m_fileName;
    bool m_silent = true;
    TExportProgressEvent m_onProgress;
    TExportNotifyEvent m_onException;
    std::string m_lastExceptionMessage;
    bool m_hadError = false;
    std::vector<TRecordColumn> m_columnTable;

    // This run's target file, while open.
    std::unique_ptr<ExportFile> m_outputFile;
    bool m_fileNameIsStaged = false;
    // The walk's row reader: the table and the row index, or nullptr while
    // the fields are read through the cursor.
    const TCustomCsvDataSet* m_rowTable = nullptr;
    int m_row = -1;
    std::optional<std::vector<int>> m_rowSelection;
    ExportRowFeed* m_rowFeed = nullptr;
    // The row feed failed during this run.
    bool m_rowFeedFailed = false;
};
