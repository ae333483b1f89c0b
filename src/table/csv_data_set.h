#pragma once

#include "base/large_block.h"
#include "db/data_set.h"
#include "table/csv_error.h"
#include "table/csv_record_buffer.h"
#include "table/csv_removed_rows.h"
#include "table/csv_row.h"
#include "table/csv_row_formatter.h"
#include "table/field_def_grammar.h"
#include "table/sort_order.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TCustomCsvDataSet;

// Lines of the working file that begin with ">>": their 0-based index in the
// file (header line included) and the whole line.
using TCsvOnSpecialData =
    std::function<void(TCustomCsvDataSet& sender, int index, const std::string& nonCsvData)>;
// The working file is being written: `written` of `total` rows are on their
// way (called before the first row, every few ten thousand rows and after
// the last). Must not touch the table.
using TCsvOnSaveProgress = std::function<void(std::int64_t written, std::int64_t total)>;
// A field of a row read from the working file is read; the handler may change
// `value`, which is then written back into the record. userTag is always 0 and
// userData always nullptr.
using TCsvOnGetFieldData =
    std::function<void(TCustomCsvDataSet& sender, int userTag, void* userData,
                       const std::string& fieldName, std::string& value)>;
// A field of a row read from the working file was written with `value` (the
// cell text).
using TCsvOnSetFieldData =
    std::function<void(TCustomCsvDataSet& sender, int userTag, void* userData,
                       const std::string& fieldName, const std::string& value)>;

// One column of the table, one per item of the definition string, in
// definition order.
struct CsvColumn {
    CsvColumnKind kind = CsvColumnKind::Text;
    bool isKey = false;
    // Index of the column's cell within a line; -1 while not assigned.
    std::int32_t position = -1;
    // The column's field definition: its 1-based number in fieldDefs() and
    // what it defines.
    int fieldNo = 0;
    std::string name;
    TFieldType dataType = TFieldType::ftString;
    int size = 0;
};
using TCsvColumns = std::vector<CsvColumn>;

// The CSV table engine: an in-memory table of typed columns whose rows are
// CSV lines, backed by a working file.
//
// - Columns come from the definition string csvFieldDef(), e.g.
//   "BBN:$7,NUMMER:$11,WARENGRUPPE:%,GRUNDPREIS:&" (grammar in
//   field_def_grammar.h); each column gets a TFieldDef and a CsvColumn.
// - Rows are CsvRow values (csv_row.h) in a vector; vector order is the
//   table's order. Every value is the text of one cell (cell_text.h); an empty
//   cell is null for every type.
// - The working file (fileName()) is read when the table opens and written
//   when it closes with changed() true (csv_data_set_file.cpp describes it).
// - The cursor currentRow() is a row index, kBeforeFirst or kAfterLast;
//   bookmarks are row indexes (positions, not rows).
//
// Errors are ECsvDataSetError whose message begins with fileName() and ": ",
// except where a function says otherwise. Single-threaded: the UI thread only.
class TCustomCsvDataSet : public TDataSet {
public:
    static constexpr std::int32_t kBeforeFirst = -1;
    static constexpr std::int32_t kAfterLast = -2;

    // Records the current directory as startDirectory().
    TCustomCsvDataSet();
    // Closes an open table first (saving it); an error of that close is ignored.
    ~TCustomCsvDataSet() override;

    // --- Properties ----------------------------------------------------------
    // The column-definition string. REQUIRES: closed ("Cannot perform this
    // operation on an open dataset"). A different value empties headerRow(),
    // the field definitions, the columns and the rows.
    const std::string& csvFieldDef() const { return m_csvFieldDef; }
    void setCsvFieldDef(const std::string& value);
    // Names of the key columns, separated by separator(); applied at open.
    const std::string& csvKeyDef() const { return m_csvKeyDef; }
    void setCsvKeyDef(const std::string& value) { m_csvKeyDef = value; }
    // Refuse a post whose key cells equal those of another row (ECsvKeyError).
    bool csvUniqueKeys() const { return m_csvUniqueKeys; }
    void setCsvUniqueKeys(bool value) { m_csvUniqueKeys = value; }
    // Sort and key comparisons turn a..z into A..Z.
    bool caseInsensitive() const { return m_caseInsensitive; }
    void setCaseInsensitive(bool value) { m_caseInsensitive = value; }
    // The cell separator (default ','). A refused character raises
    // ECsvDataSetError "Invalid separator character (%s)" without prefix and
    // keeps the old value. Allowed in any state; stored lines keep theirs.
    char separator() const { return m_separator; }
    void setSeparator(char value);
    // Backslash escapes inside quoted cells. Turns on by itself when a value
    // is stored with backslash escapes.
    bool enquoteBackslash() const { return m_enquoteBackslash; }
    void setEnquoteBackslash(bool value) { m_enquoteBackslash = value; }
    // The working file. REQUIRES: closed.
    const std::string& fileName() const { return m_fileName; }
    void setFileName(const std::string& value);
    bool loadsFromFile() const { return m_loadsFromFile; }
    void setLoadsFromFile(bool value) { m_loadsFromFile = value; }
    bool savesChanges() const { return m_savesChanges; }
    void setSavesChanges(bool value) { m_savesChanges = value; }
    // Backup copies kept of the working file; a value from 1 to 9 becomes 10
    // at the first save.
    int autoBackupCount() const { return m_autoBackupCount; }
    void setAutoBackupCount(int value) { m_autoBackupCount = value; }
    bool hasHeaderRow() const { return m_hasHeaderRow; }
    void setHasHeaderRow(bool value) { m_hasHeaderRow = value; }
    bool validateHeaderRow() const { return m_validateHeaderRow; }
    void setValidateHeaderRow(bool value) { m_validateHeaderRow = value; }
    bool extendedHeaderInfo() const { return m_extendedHeaderInfo; }
    void setExtendedHeaderInfo(bool value) { m_extendedHeaderInfo = value; }
    // The header line in effect: the column names in cell order.
    const std::string& headerRow() const { return m_headerRow; }
    // The rows differ from the working file.
    bool changed() const { return m_changed; }
    void setChanged(bool value) { m_changed = value; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }
    // Seconds added when reading, subtracted when writing ZonedUnixTime cells.
    int timeZoneCorrection() const { return m_timeZoneCorrection; }
    void setTimeZoneCorrection(int value) { m_timeZoneCorrection = value; }
    // True once field definitions were built.
    bool storeDefs() const { return m_storeDefs; }
    void setStoreDefs(bool value) { m_storeDefs = value; }

    const TCsvOnSpecialData& onSpecialData() const { return m_onSpecialData; }
    void setOnSpecialData(TCsvOnSpecialData handler) { m_onSpecialData = std::move(handler); }
    const TCsvOnSaveProgress& onSaveProgress() const { return m_onSaveProgress; }
    void setOnSaveProgress(TCsvOnSaveProgress handler) { m_onSaveProgress = std::move(handler); }
    const TCsvOnGetFieldData& onGetFieldData() const { return m_onGetFieldData; }
    void setOnGetFieldData(TCsvOnGetFieldData handler) { m_onGetFieldData = std::move(handler); }
    const TCsvOnSetFieldData& onSetFieldData() const { return m_onSetFieldData; }
    void setOnSetFieldData(TCsvOnSetFieldData handler) { m_onSetFieldData = std::move(handler); }

    // --- Columns -------------------------------------------------------------
    const TCsvColumns& columns() const { return m_columns; }
    // The columns named by csvKeyDef(), in its order.
    const std::vector<int>& keyColumns() const { return m_keyColumns; }
    // Letter case ignored; nullptr when none.
    const CsvColumn* findColumn(std::string_view name) const;
    // The column names joined by separator() in definition order.
    std::string columnNamesLine() const;

    // --- Working file (csv_data_set_file.cpp) --------------------------------
    // The directory that was current when the table was created.
    const std::string& startDirectory() const { return m_startDirectory; }
    // The working file's full path while open; empty while closed.
    const std::string& resolvedFileName() const { return m_resolvedFileName; }
    // How many defined columns the file's header lacked and were added.
    int addedHeaderColumns() const { return m_addedHeaderColumns; }
    // The full path of fileName(): a name that begins with "./" is taken
    // against startDirectory(), any other against the current directory.
    // Throws EAssertionFailed when fileName() is empty.
    std::string getFileName() const;
    // Assigns every column its cell position from headerRow().
    void processCsvHeaderRow();
    // Writes the working file when changed() and savesChanges() are true (and
    // the table is open), keeping backups first; changed() becomes false.
    // Throws ECsvDataSetError "TableName not specified" (no prefix) for an
    // empty fileName(), EFCreateError when the file cannot be written (the
    // old file and the rows stay as they were).
    void saveIfChanged();
    // Writes the header line (when hasHeaderRow()) and every row's line to
    // `path`, through a temporary file renamed over it when complete.
    void saveRowsToFile(const std::string& path);

    // --- Sorting and clearing ------------------------------------------------
    // Sorts the rows by the listed columns ("Nummer,!Bezeichnung"), then moves
    // to the first row; changed() becomes true. REQUIRES: open.
    void sort(const std::string& fieldList, bool ascending);
    // Deletes the rows at the 0-based indexes `rowIndexes` (any order,
    // duplicates ignored) in one pass over the rows: the rows that remain and
    // changed() are those of deleting each of them through the cursor. A
    // pending insert or edit is posted first, as a cursor move would. The
    // cursor ends on the row that followed the last deleted row (in table
    // order), or on the new last row when none followed; attached controls
    // are told once. The Before/After delete events do not fire. An empty
    // list changes nothing. Raises on a read-only table, and
    // ECsvDataSetError "Row index N out of range" for an index outside
    // 0 .. rowCount()-1 (nothing is deleted then). REQUIRES: open.
    void deleteRows(std::vector<int> rowIndexes);
    // Removes every row and, when savesChanges(), deletes the working file.
    // changed() keeps its value. A pending insert or edit is cancelled.
    void clearTable();

    // --- Taking rows back (csv_removed_rows.h) -------------------------------
    // deleteRows, handing the deleted rows over instead of letting them go.
    CsvRemovedRows takeRows(std::vector<int> rowIndexes);
    // clearTable, handing the rows over; the working file is renamed beside
    // itself instead of deleted (deleted when the rename fails).
    CsvRemovedRows takeAllRows();
    // Puts the rows of `removed` back in the places they had (rows added
    // since keep theirs behind them; a place beyond the rows there are now
    // becomes the end), renames a working file a clear set aside back, and
    // stands the cursor on the first row put back. changed() goes back to
    // what it was before the removal when the rows did not change since,
    // else it becomes true.
    // Attached controls are told once. `removed` then holds no rows. A
    // pending insert or edit is posted first. Raises on a read-only table.
    // REQUIRES: open; `removed` came from this table, and every record made
    // after it was restored or dropped.
    void restoreRows(CsvRemovedRows& removed);

    // --- Access for the grid, the exporters and the import -------------------
    // The engine's cursor: a row index, kBeforeFirst or kAfterLast.
    std::int32_t currentRow() const { return m_currentRow; }
    // Number of rows (0 while closed). Needs no open check, never moves.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The row at `index`. REQUIRES: 0 <= index < rowCount().
    const CsvRow& rowAt(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    // The value of `field` in row `row`, converted exactly as a read of the
    // field gives it, WITHOUT moving the cursor or touching record buffers.
    // OnGetFieldData runs as for a read (rows from the working file only), but
    // a text it changes is used for this answer and not written into the row.
    // nullopt for null, for calculated fields and for a row out of range.
    // Raises the errors of a read (unknown column, unknown position, a type
    // that the column's kind does not hold).
    std::optional<FieldValue> fieldValueAt(int row, const TField& field) const;
    // The cell text that a write of `value` (nullptr: null) into `field`
    // stores: the same conversion as the field hook. May turn on
    // enquoteBackslash(). Raises the errors of a write.
    std::string cellTextFor(const TField& field, const FieldValue* value);
    // Room for `additional` more rows, so that a long run of appends does
    // not grow the row list step by step. Only a hint: fails silently when
    // the memory is not there.
    void reserveRows(std::size_t additional);
    // Appends one row whose cells are `cellTexts` in definition order (cell
    // texts as cellTextFor gives them; missing ones are empty) and makes it
    // the current record: the same row, changed(), currentRow(), record number
    // and notifications to data sources as append, setting every column
    // through its field object and post. While controls are disabled it takes
    // a direct path: the row is built in one step and the framework re-reads
    // it as after a post, without a record buffer being filled cell by cell;
    // the Before/After insert and post events do not fire on that path.
    // Raises as append does on a read-only table, and ECsvKeyError for a
    // duplicate key. REQUIRES: open. A pending insert or edit is posted first.
    // (A run of many rows goes through CsvBulkAppend, csv_bulk_append.h.)
    void appendRowCells(std::span<const std::string_view> cellTexts);

    // --- Changes of the rows, for the one view that follows them ------------
    // What one change did to the rows.
    struct RowsChange {
        enum class Kind {
            Inserted, // rows [first, last] are new (numbered as after the change)
            Removed,  // rows [first, last] went (numbered as before this change)
            Changed,  // rows [first, last] hold other values
            Reset     // any row may differ: load, close, sort, clear
        };
        Kind kind = Kind::Reset;
        int first = 0;
        int last = -1;
        bool operator==(const RowsChange&) const = default;
    };
    // The changes since the last call, in the order they happened, each
    // numbered as the rows stood after the ones before it. Inserts of
    // neighbouring rows come as one range; a list longer than
    // kMaxRowsChanges comes as one Reset. For one consumer (the grid's model).
    std::vector<RowsChange> takeRowsChanges();
    static constexpr std::size_t kMaxRowsChanges = 256;

    bool bookmarkValid(const TBookmark& bookmark) const override;
    int compareBookmarks(const TBookmark& a, const TBookmark& b) const override;

protected:
    // --- Framework hooks -----------------------------------------------------
    std::unique_ptr<TRecordBuffer> allocRecordBuffer() override;
    TGetResult getRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
    void internalFirst() override;
    void internalLast() override;
    void internalSetToRecord(TRecordBuffer& buffer) override;
    TBookmarkFlag getBookmarkFlag(const TRecordBuffer& buffer) const override;
    void setBookmarkFlag(TRecordBuffer& buffer, TBookmarkFlag flag) override;
    TBookmark getBookmarkData(const TRecordBuffer& buffer) const override;
    void setBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) override;
    void internalGotoBookmark(const TBookmark& bookmark) override;
    void internalInitRecord(TRecordBuffer& buffer) override;
    void clearCalcFields(TRecordBuffer& buffer) override;
    void internalOpen() override;
    void internalClose() override;
    void internalInitFieldDefs() override;
    bool isCursorOpen() const override { return m_cursorOpen; }
    void internalPost() override;
    void internalDelete() override;
    void internalAddRecord(TRecordBuffer* buffer, bool append) override;
    int getRecordCount() const override;
    // The active record's BookmarkPosition; 0 for an empty table.
    int getRecNo() const override;
    void internalSetRecNo(int recNo) override;
    bool getCanModify() const override { return !m_readOnly; }
    bool locateRecord(const std::string& keyFields,
                      const std::vector<std::optional<FieldValue>>& keyValues,
                      const TLocateOptions& options) override;
    bool getFieldData(const TField& field, FieldValue* dest) const override;
    void setFieldData(TField& field, const FieldValue* source) override;

private:
    // cellTextFor into `text`, reusing its room.
    void cellTextFor(const TField& field, const FieldValue* value, std::string& text);

    // The run of appends of an import lays its rows out and stores them
    // through the two members below.
    friend class CsvBulkAppend;
    // The layout of rows whose cells hold `fields` in position order, taken
    // now for appendFormattedRow; nullopt when the table is closed or
    // `fields` are not one field per column, each at its column's position.
    std::optional<CsvRowFormatter> rowFormatter(std::span<TField* const> fields) const;
    // Appends `row`, laid out by a rowFormatter(), exactly as appendRowCells
    // appends the same cells on its direct path, and returns true. Returns
    // false and stores nothing when the row has to be written otherwise:
    // controls are not disabled, the row does not have one cell per column,
    // or the table's separator or escape mode is no longer the row's.
    // Raises as appendRowCells does.
    bool appendFormattedRow(CsvRowFormatter::Row row);

    // "<fileName>: <text>" as ECsvDataSetError.
    [[noreturn]] void raise(std::string_view text) const;
    [[noreturn]] void raise(std::string_view text, int number) const;

    // cellTextFor for a field whose column is known.
    void cellTextFor(const TField& field, const CsvColumn* column, const FieldValue* value,
                     std::string& text);
    // The size a string written into `field` is cut to: the field's own
    // size, else its column's.
    static int stringCutSize(const TField& field, const CsvColumn& column);
    // The string case of cellTextFor: a view of `source` or of `scratch`.
    std::string_view stringCellText(const TField& field, const CsvColumn& column,
                                    std::string_view source, std::string& scratch);
    // Column lookup by field number; nullptr when none.
    const CsvColumn* columnOfField(const TField& field) const;
    // Sets headerRow() to columnNamesLine() and assigns positions when empty.
    void ensureHeaderRow() const;
    // The column of a data field with its position assigned, or raises the
    // read errors.
    const CsvColumn& readableColumn(const TField& field) const;
    // The value of cell text `text` (already taken from the row) for `field`.
    std::optional<FieldValue> convertCellText(const TField& field, const CsvColumn& column,
                                              const std::string& text) const;
    // Reads a field's text out of `row`, unquoting string cells, and runs
    // OnGetFieldData. `guard` is the record's ReadGuard (nullptr: none);
    // `writeBack` receives the changed text when the handler changed it.
    std::string cellTextOf(const TField& field, const CsvColumn& column, const CsvRow& row,
                           bool* guard, CsvRow* writeBack) const;
    bool readCalcField(const TField& field, const TCsvRecordBuffer& buffer, FieldValue* dest) const;
    void writeCalcField(const TField& field, TCsvRecordBuffer& buffer, const FieldValue* source);

    // Sort and key comparison columns.
    std::vector<SortColumn> keySortColumns() const;
    // Index of the first row other than `except` whose key cells equal those
    // of `row`; -1 when none.
    int findKeyDuplicate(const CsvRow& row, int except) const;

    // The working file's lines after the header, streamed into rows.
    void loadWorkingFile(const std::string& firstLine, bool haveFirstLine,
                         class WorkingFileReader& reader);
    // The first line of the working file, when CsvFieldDef is taken from it.
    bool readFirstLine(std::string& line) const;
    void dropRows();
    // Moves the row list and the arena's chunks into `removed`.
    void takeEveryRow(CsvRemovedRows& removed);
    void buildKeyColumns();
    // The field bound to each column (by definition), for appendRowCells.
    TField* fieldOfColumn(int column) const;

    // The end of a direct append: the key check, then `row` becomes the
    // last row and the current one, and the framework re-reads it.
    void storeAppendedRow(CsvRow row);

    // Records a change of the rows for takeRowsChanges().
    void noteRows(RowsChange::Kind kind, int first, int last);
    TCsvRecordBuffer* activeCsvBuffer() const;
    static CsvRow takeRow(CsvRow& bufferRow);
    // Sets enquoteBackslash() when a written value needs backslash escapes,
    // rewriting the quoted string cells that hold a backslash so that every
    // stored value reads the same in the new mode.
    void enterBackslashMode();

    // Properties.
    std::string m_csvFieldDef;
    std::string m_csvKeyDef;
    bool m_csvUniqueKeys = false;
    bool m_caseInsensitive = false;
    char m_separator = ',';
    bool m_enquoteBackslash = false;
    std::string m_fileName;
    bool m_loadsFromFile = true;
    bool m_savesChanges = true;
    int m_autoBackupCount = 0;
    bool m_hasHeaderRow = true;
    bool m_validateHeaderRow = true;
    bool m_extendedHeaderInfo = false;
    std::string m_headerRow;
    bool m_changed = false;
    bool m_readOnly = false;
    int m_timeZoneCorrection = 0;
    bool m_storeDefs = false;
    TCsvOnSpecialData m_onSpecialData;
    TCsvOnSaveProgress m_onSaveProgress;
    TCsvOnGetFieldData m_onGetFieldData;
    TCsvOnSetFieldData m_onSetFieldData;

    // State.
    TCsvColumns m_columns;
    std::vector<int> m_keyColumns;
    // The blocks of the stored rows; declared before m_rows so that it is
    // destroyed after them, and released only where m_rows is emptied.
    CsvRowArena m_rowArena;
    std::vector<CsvRow, LargeBlockAllocator<CsvRow>> m_rows;
    // Kept from sort to sort while the table holds its rows.
    SortScratch m_sortScratch;
    std::string m_emptyRowText;
    std::int32_t m_currentRow = kBeforeFirst;
    std::string m_startDirectory;
    std::string m_resolvedFileName;
    int m_addedHeaderColumns = 0;
    bool m_cursorOpen = false;
    // During open: the working file's first line, read before the columns exist.
    const std::string* m_openFirstLine = nullptr;
    // fieldValueAt's ReadGuard (rows of the list have none of their own).
    mutable bool m_rowReadGuard = false;
    // The changes of the rows not yet taken (takeRowsChanges).
    std::vector<RowsChange> m_rowsChanges;
    // Counts every change of the rows (noteRows): a restore that finds it
    // where its removal left it knows nothing else changed them.
    std::uint64_t m_rowsGeneration = 0;
    // The cell text of the field being written, kept to reuse its room.
    std::string m_cellText;
};

// The table class the program uses; every property is public in the base.
class TCsvDataSet : public TCustomCsvDataSet {
public:
    TCsvDataSet() = default;
};
