// The table core: properties, building the columns from the definition
// string, new records, posting and adding records, and the direct append of
// a row of cell texts.

#include "table/csv_data_set.h"

#include "db/data_source.h"
#include "db/db_error.h"

#include <algorithm>
#include <filesystem>

namespace {

// ASCII-only comparison: the lengths must match, then each byte pair must be equal or be a
// lowercase a..z letter and the same letter 32 lower, e.g. 'n' (110) and 'N' (78); every other
// byte, non-ASCII included, must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // The test is checked both ways round, so "Nummer" equals "NUMMER" whichever side holds
        // the lowercase letters.
        if (ca != cb && !(ca >= 'a' && ca <= 'z' && ca - 32 == cb) &&
            !(cb >= 'a' && cb <= 'z' && cb - 32 == ca))
            return false;
    }
    return true;
}

} // namespace

TCustomCsvDataSet::TCustomCsvDataSet() {
    std::error_code error;
    // The error_code overload does not throw: when the current directory cannot be read, the start
    // directory stays an empty string.
    m_startDirectory = std::filesystem::current_path(error).string();
}

TCustomCsvDataSet::~TCustomCsvDataSet() {
    if (active()) {
        // close() saves a changed table and may throw, and a destructor must not let that escape.
        try {
            close();
        } catch (...) {
            // A table being destroyed cannot report a failed save.
        }
    }
}

// ---- Properties --------------------------------------------------------------

void TCustomCsvDataSet::setCsvFieldDef(const std::string& value) {
    // Raises while the table is open; an equal value returns before anything is dropped, so the
    // columns and rows are kept.
    checkInactive();
    if (value == m_csvFieldDef)
        return;
    m_csvFieldDef = value;
    // Everything derived from the old definition goes with it: header, field definitions, columns,
    // keys and rows.
    m_headerRow.clear();
    fieldDefs().clear();
    m_columns.clear();
    m_keyColumns.clear();
    dropRows();
}

void TCustomCsvDataSet::setSeparator(char value) {
    if (value == m_separator)
        return;
    // Validated before the assignment, so a refused character leaves the old separator in place.
    validateSeparator(value);
    m_separator = value;
}

void TCustomCsvDataSet::setFileName(const std::string& value) {
    checkInactive();
    m_fileName = value;
}

void TCustomCsvDataSet::raise(std::string_view text) const {
    throw ECsvDataSetError(csvErrorText(m_fileName, text));
}

void TCustomCsvDataSet::raise(std::string_view text, int number) const {
    throw ECsvDataSetError(csvErrorText(m_fileName, text, number));
}

// ---- Columns -------------------------------------------------------------------

const CsvColumn* TCustomCsvDataSet::findColumn(std::string_view name) const {
    // The first match in definition order wins, so of two names differing only in case the later
    // one is never found.
    for (const CsvColumn& column : m_columns) {
        if (equalsIgnoringCase(column.name, name))
            return &column;
    }
    return nullptr;
}

std::string TCustomCsvDataSet::columnNamesLine() const {
    std::string line;
    for (const CsvColumn& column : m_columns) {
        // A separator goes before every column but the first, even when the first name was empty:
        // names "", "B" with ',' give ",B".
        if (!line.empty() || &column != &m_columns.front())
            line.push_back(m_separator);
        line += column.name;
    }
    return line;
}

const CsvColumn* TCustomCsvDataSet::columnOfField(const TField& field) const {
    const int fieldNo = field.fieldNo();
    // Relies on column k holding field number k+1: fieldNo 3 looks only at m_columns[2], and
    // yields it only when that column's number is indeed 3.
    if (fieldNo < 1 || fieldNo > static_cast<int>(m_columns.size()))
        return nullptr;
    const CsvColumn& column = m_columns[static_cast<std::size_t>(fieldNo - 1)];
    return column.fieldNo == fieldNo ? &column : nullptr;
}

TField* TCustomCsvDataSet::fieldOfColumn(int column) const {
    // REQUIRES 0 <= column < columns().size(): the index is not checked. Only fkData fields match,
    // so a calculated or lookup field with the same number is skipped.
    const int fieldNo = m_columns[static_cast<std::size_t>(column)].fieldNo;
    for (int i = 0; i < fieldCount(); ++i) {
        TField& f = field(i);
        if (f.fieldNo() == fieldNo && f.fieldKind() == TFieldKind::fkData)
            return &f;
    }
    return nullptr;
}

void TCustomCsvDataSet::internalInitFieldDefs() {
    fieldDefs().clear();
    m_columns.clear();
    m_keyColumns.clear();

    std::string definition = m_csvFieldDef;
    // With no definition set, the working file's first line serves as one; with extendedHeaderInfo
    // it also becomes the property, surviving later opens.
    if (definition.empty() && m_hasHeaderRow) {
        std::string firstLine;
        if (readFirstLine(firstLine)) {
            definition = firstLine;
            if (m_extendedHeaderInfo)
                m_csvFieldDef = definition;
        }
    }
    if (definition.empty())
        raise(csvmsg::kFieldDefMismatch);

    const std::vector<CsvFieldDefItem> items =
        parseCsvFieldDef(definition, m_separator, m_fileName);
    m_columns.reserve(items.size());
    for (const CsvFieldDefItem& item : items) {
        // Each column copies number, name, type and size as fieldDefs reports them after the add,
        // not as parsed.
        const TFieldDef& def = fieldDefs().add(item.name, item.type, item.size, false);
        CsvColumn column;
        column.kind = item.kind;
        column.fieldNo = def.fieldNo();
        column.name = def.name();
        column.dataType = def.dataType();
        column.size = def.size();
        m_columns.push_back(std::move(column));
    }
    m_storeDefs = true;

    // A file without a header row gets one from the column names, so cell positions follow
    // definition order; processCsvHeaderRow then assigns every position.
    if (!m_hasHeaderRow && m_headerRow.empty())
        m_headerRow = columnNamesLine();
    if (!m_headerRow.empty())
        processCsvHeaderRow();
    // Runs after the positions exist; keySortColumns reads them.
    buildKeyColumns();
}

void TCustomCsvDataSet::buildKeyColumns() {
    m_keyColumns.clear();
    if (m_csvKeyDef.empty())
        return;
    const int columnCount = static_cast<int>(m_columns.size());
    const auto names = splitNames(m_csvKeyDef, m_separator, columnCount);
    // No names, a failed split, or more names than columns all raise; the table then has no key
    // columns.
    if (!names || names->empty() || static_cast<int>(names->size()) > columnCount)
        raise("Invalid CsvKeyDef property. InternalInitFieldDefs failed");
    for (const std::string& name : *names) {
        if (name.empty())
            raise("Internal Error parsing CsvKeyDef. InternalInitFieldDefs failed");
        const CsvColumn* column = findColumn(name);
        if (!column)
            raise("CsvKeyDef contains field '" + name +
                  "' which is not defined. InternalInitFieldDefs failed");
        // findColumn returns a pointer into m_columns, so the difference is the column's index; a
        // name listed twice is pushed twice.
        const int index = static_cast<int>(column - m_columns.data());
        m_columns[static_cast<std::size_t>(index)].isKey = true;
        m_keyColumns.push_back(index);
    }
}

// ---- Records -------------------------------------------------------------------

std::unique_ptr<TRecordBuffer> TCustomCsvDataSet::allocRecordBuffer() {
    return std::make_unique<TCsvRecordBuffer>();
}

TCsvRecordBuffer* TCustomCsvDataSet::activeCsvBuffer() const {
    return static_cast<TCsvRecordBuffer*>(activeBuffer());
}

void TCustomCsvDataSet::internalInitRecord(TRecordBuffer& buffer) {
    auto& record = static_cast<TCsvRecordBuffer&>(buffer);
    // A new record is the empty-row text split into one cell per column; bfEOF and position -1
    // mark it as not yet in the row list.
    record.row.resetToNewRecord(m_emptyRowText, static_cast<int>(m_columns.size()));
    record.bookmarkFlag = TBookmarkFlag::bfEOF;
    record.bookmarkPosition = -1;
    record.readGuard = false;
    record.calcArea.fill(0);
}

void TCustomCsvDataSet::clearCalcFields(TRecordBuffer& buffer) {
    static_cast<TCsvRecordBuffer&>(buffer).calcArea.fill(0);
}

std::vector<SortColumn> TCustomCsvDataSet::keySortColumns() const {
    // Positions may still be unassigned; each key compares the cell at its column's position,
    // numerically for Number columns.
    ensureHeaderRow();
    std::vector<SortColumn> keys;
    keys.reserve(m_keyColumns.size());
    for (const int index : m_keyColumns) {
        const CsvColumn& column = m_columns[static_cast<std::size_t>(index)];
        keys.push_back({column.position, column.kind == CsvColumnKind::Number, false});
    }
    return keys;
}

int TCustomCsvDataSet::findKeyDuplicate(const CsvRow& row, int except) const {
    const std::vector<SortColumn> keys = keySortColumns();
    // No key columns means no row is ever a duplicate.
    if (keys.empty())
        return -1;
    // A linear pass: every checked post or append compares against every row. except -1 excludes
    // no row.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (static_cast<int>(i) != except &&
            compareRows(m_rows[i], row, keys, m_caseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// The row of a posted record buffer, for the row list. The framework
// re-fetches the record right after a post, so the buffer's row is not read
// again: it is moved when its block is close to the line's size, and copied
// (fitted to the line) when a grown line left much spare room.
CsvRow TCustomCsvDataSet::takeRow(CsvRow& bufferRow) {
    constexpr std::size_t kHeaderBytes = 12; // a heap block's fixed part
    constexpr std::size_t kSpareRoomKept = 32;
    // Example: 10 slots and a 200-byte line give fitted = 12 + 20 + 200 = 232; a block of up to
    // 264 bytes is moved, one of 300 is copied.
    const std::size_t fitted = kHeaderBytes + 2 * static_cast<std::size_t>(bufferRow.slotCount()) +
                               bufferRow.lineText().size();
    if (bufferRow.heapBytes() <= fitted + kSpareRoomKept)
        return std::move(bufferRow);
    return CsvRow(bufferRow);
}

void TCustomCsvDataSet::internalPost() {
    TCsvRecordBuffer* record = activeCsvBuffer();
    const TDataSetState current = state();
    if ((current != TDataSetState::dsEdit && current != TDataSetState::dsInsert) || !record)
        raise("Cannot post. Not in dsEdit or dsInsert mode");

    const int count = rowCount();
    // The cursor sentinels become real places: before the first row means index 0, after the last
    // means the end, where an insert appends.
    if (m_currentRow == kBeforeFirst)
        m_currentRow = 0;
    else if (m_currentRow == kAfterLast)
        m_currentRow = count;

    if (current == TDataSetState::dsEdit) {
        // An edit needs a real row under the cursor.
        if (m_currentRow < 0 || m_currentRow >= count)
            throw ECsvDataSetError("No database record");
        // A duplicate of another row is refused; the row itself may keep its keys.
        if (m_csvUniqueKeys && findKeyDuplicate(record->row, m_currentRow) >= 0)
            throw ECsvKeyError(csvKeyErrorText(m_fileName));
        m_changed = true;
        // Either moves or copies the buffer's row (takeRow), replacing the stored row in place.
        m_rows[static_cast<std::size_t>(m_currentRow)] = takeRow(record->row);
        noteRows(RowsChange::Kind::Changed, m_currentRow, m_currentRow);
        return;
    }

    // Insert: a duplicate is refused wherever the row would go, after the last
    // row included, so that unique keys stay unique.
    if (m_csvUniqueKeys && findKeyDuplicate(record->row, -1) >= 0)
        throw ECsvKeyError(csvKeyErrorText(m_fileName));
    m_changed = true;
    // Keeps the insert point within 0..count even for a stale cursor.
    const int at = std::clamp<int>(m_currentRow, 0, count);
    // The buffer keeps its block for the next record.
    m_rows.insert(m_rows.begin() + at, CsvRow::copyInto(record->row, m_rowArena));
    noteRows(RowsChange::Kind::Inserted, at, at);
    // Cursor and bookmark both name the new row, so the framework's re-fetch after the post lands
    // on it.
    m_currentRow = at;
    record->bookmarkPosition = at;
}

void TCustomCsvDataSet::internalAddRecord(TRecordBuffer* buffer, bool append) {
    const int count = rowCount();
    if (m_currentRow == kBeforeFirst)
        m_currentRow = 0;
    else if (m_currentRow == kAfterLast)
        m_currentRow = count;

    CsvRow row;
    if (buffer)
        row = static_cast<TCsvRecordBuffer*>(buffer)->row;
    // A null buffer or an empty line gives the empty record's row.
    if (row.lineText().empty())
        row = CsvRow::fromLine(m_emptyRowText, m_separator, false, false);
    row.setLoadPosition(-1);
    m_changed = true;
    if (append) {
        row.setLoadPosition(count);
        m_rows.push_back(std::move(row));
        noteRows(RowsChange::Kind::Inserted, count, count);
        // After an append the cursor is past the last row, not on the new one.
        m_currentRow = kAfterLast;
    } else {
        const int at = std::clamp<int>(m_currentRow, 0, count);
        row.setLoadPosition(at);
        m_rows.insert(m_rows.begin() + at, std::move(row));
        noteRows(RowsChange::Kind::Inserted, at, at);
    }
}

// ---- Direct append -------------------------------------------------------------

void TCustomCsvDataSet::appendRowCells(std::span<const std::string_view> cellTexts) {
    checkActive();
    checkBrowseMode();
    // The framework's refusal of append on a read-only table.
    if (!getCanModify())
        throw EDatabaseError("Cannot modify a read-only dataset");
    const int columnCount = static_cast<int>(m_columns.size());
    ensureHeaderRow();

    // Only a single append, cell writes and post keep attached controls in step; post also runs
    // the key check here.
    if (!controlsDisabled()) {
        // Attached controls are watching: go the framework's way so that they
        // see the same notifications as for fields set one by one.
        append();
        TCsvRecordBuffer* record = activeCsvBuffer();
        for (int k = 0; k < columnCount && k < static_cast<int>(cellTexts.size()); ++k) {
            const CsvColumn& column = m_columns[static_cast<std::size_t>(k)];
            // Columns without a cell position are skipped, and texts beyond the column count are
            // ignored; missing texts leave the new record's empty cells.
            if (column.position < 0)
                continue;
            record->row.setCell(column.position, cellTexts[static_cast<std::size_t>(k)],
                                m_separator);
            m_changed = true;
            if (TField* f = fieldOfColumn(k))
                dataEvent(TDataEvent::deFieldChange, f);
        }
        post();
        return;
    }

    // The row that a new record with these cells written in column order gives.
    bool identity = static_cast<int>(cellTexts.size()) == columnCount;
    for (int k = 0; identity && k < columnCount; ++k)
        identity = m_columns[static_cast<std::size_t>(k)].position == k;
    CsvRow row;
    if (identity) {
        row = CsvRow::fromCells(cellTexts, m_separator, &m_rowArena);
    } else {
        row = CsvRow::newRecord(m_emptyRowText, columnCount);
        for (int k = 0; k < columnCount && k < static_cast<int>(cellTexts.size()); ++k) {
            const CsvColumn& column = m_columns[static_cast<std::size_t>(k)];
            if (column.position >= 0)
                row.setCell(column.position, cellTexts[static_cast<std::size_t>(k)], m_separator);
        }
        row = CsvRow::copyInto(row, m_rowArena); // fitted to its line, as a posted copy is
    }
    storeAppendedRow(std::move(row));
}

std::optional<CsvRowFormatter>
TCustomCsvDataSet::rowFormatter(std::span<TField* const> fields) const {
    if (!active())
        return std::nullopt;
    ensureHeaderRow();
    if (fields.size() != m_columns.size())
        return std::nullopt;
    std::vector<int> stringSizes;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const CsvColumn& column = m_columns[k];
        // Every field must be present, bound to column k, and that column must sit at cell k; one
        // mismatch refuses the fast way for the whole run.
        if (!fields[k] || columnOfField(*fields[k]) != &column ||
            column.position != static_cast<int>(k))
            return std::nullopt;
        stringSizes.push_back(stringCutSize(*fields[k], column));
    }
    return CsvRowFormatter(m_separator, m_enquoteBackslash, std::move(stringSizes));
}

bool TCustomCsvDataSet::appendFormattedRow(CsvRowFormatter::Row row) {
    // These checks raise before any false is returned, so a read-only or closed table fails rather
    // than sending the caller to the general way.
    checkActive();
    checkBrowseMode();
    if (!getCanModify())
        throw EDatabaseError("Cannot modify a read-only dataset");
    if (!controlsDisabled() || row.separator != m_separator ||
        row.backslashMode != m_enquoteBackslash || row.starts.size() != m_columns.size())
        return false;
    ensureHeaderRow();
    storeAppendedRow(CsvRow::fromLayout(row.line, row.starts, &m_rowArena));
    return true;
}

void TCustomCsvDataSet::storeAppendedRow(CsvRow row) {
    // The key check comes before any change, so a duplicate leaves the rows, changed() and the
    // cursor as they were.
    if (m_csvUniqueKeys && findKeyDuplicate(row, -1) >= 0)
        throw ECsvKeyError(csvKeyErrorText(m_fileName));
    m_changed = true;
    m_rows.push_back(std::move(row));
    m_currentRow = rowCount() - 1;
    noteRows(RowsChange::Kind::Inserted, m_currentRow, m_currentRow);
    // The framework re-reads the current record, as after a post.
    resync();
}

// ---- Changes of the rows -------------------------------------------------------

void TCustomCsvDataSet::noteRows(RowsChange::Kind kind, int first, int last) {
    // Counts every change, merged ones included, so restoreRows can tell whether anything happened
    // since a removal.
    ++m_rowsGeneration;
    if (!m_rowsChanges.empty()) {
        RowsChange& latest = m_rowsChanges.back();
        // A run of appends is one range.
        if (kind == RowsChange::Kind::Inserted && latest.kind == kind && first == latest.last + 1) {
            latest.last = last;
            return;
        }
    }
    // A Reset, or a list already at kMaxRowsChanges, collapses everything to one Reset {0,-1}: the
    // consumer then rereads all rows anyway.
    if (kind == RowsChange::Kind::Reset || m_rowsChanges.size() >= kMaxRowsChanges) {
        m_rowsChanges.assign(1, RowsChange{RowsChange::Kind::Reset, 0, -1});
        return;
    }
    m_rowsChanges.push_back(RowsChange{kind, first, last});
}

std::vector<TCustomCsvDataSet::RowsChange> TCustomCsvDataSet::takeRowsChanges() {
    std::vector<RowsChange> changes;
    // The swap leaves the member empty, so each change is handed out once.
    changes.swap(m_rowsChanges);
    return changes;
}
