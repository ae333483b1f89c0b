// The cursor: fetching records, first and last, bookmarks, record number and
// count, deleting the current row, clearing the table and locating a row.
//
// currentRow() is a row index (0 .. rowCount()-1), kBeforeFirst (-1) or
// kAfterLast (-2). A bookmark is a row index: it names a position, so after a
// sort, an insertion or a deletion it names whatever row stands there.

#include "db/db_error.h"
#include "table/csv_data_set.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr int kMissingBookmark = -2147483647;
constexpr int kMaxLocateNames = 21;

std::string upperCase(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}

bool isNumeric(const FieldValue& value) {
    return std::holds_alternative<std::int32_t>(value) || std::holds_alternative<double>(value);
}

double numericOf(const FieldValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    return std::get<double>(value);
}

bool valuesEqual(const std::optional<FieldValue>& a, const std::optional<FieldValue>& b) {
    if (!a || !b)
        return !a && !b;
    if (isNumeric(*a) && isNumeric(*b))
        return numericOf(*a) == numericOf(*b);
    return *a == *b;
}

} // namespace

TGetResult TCustomCsvDataSet::getRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
    const int count = rowCount();
    if (count == 0)
        return TGetResult::grEOF;

    TGetResult result = TGetResult::grOK;
    switch (mode) {
    case TGetMode::gmCurrent:
        if (m_currentRow < 0 || m_currentRow >= count)
            result = TGetResult::grError;
        break;
    case TGetMode::gmNext:
        if (m_currentRow == kAfterLast) {
            result = TGetResult::grEOF;
        } else if (++m_currentRow >= count) {
            m_currentRow = kAfterLast;
            result = TGetResult::grEOF;
        }
        break;
    case TGetMode::gmPrior:
        if (m_currentRow == kBeforeFirst)
            result = TGetResult::grBOF;
        else if (m_currentRow == kAfterLast || m_currentRow >= count)
            m_currentRow = count - 1;
        else if (m_currentRow > 0)
            --m_currentRow;
        else
            result = TGetResult::grBOF;
        break;
    default:
        raise("Invalid option to GetMode");
    }

    if (result == TGetResult::grError && doCheck)
        raise("No records");
    if (result != TGetResult::grOK)
        return result;

    auto& record = static_cast<TCsvRecordBuffer&>(buffer);
    record.row = m_rows[static_cast<std::size_t>(m_currentRow)];
    record.bookmarkFlag = TBookmarkFlag::bfCurrent;
    record.bookmarkPosition = m_currentRow;
    record.readGuard = false;
    record.calcArea.fill(0);
    if (calcFieldsSize() > 0) {
        try {
            getCalcFields(buffer);
        } catch (const ECsvDataSetError&) {
            throw;
        } catch (const std::exception& error) {
            raise("Problem reading row " + std::to_string(m_currentRow) + " " + error.what());
        }
    }
    return result;
}

void TCustomCsvDataSet::internalFirst() {
    m_currentRow = kBeforeFirst;
}

void TCustomCsvDataSet::internalLast() {
    m_currentRow = kAfterLast;
}

void TCustomCsvDataSet::internalSetToRecord(TRecordBuffer& buffer) {
    m_currentRow = static_cast<TCsvRecordBuffer&>(buffer).bookmarkPosition;
}

TBookmarkFlag TCustomCsvDataSet::getBookmarkFlag(const TRecordBuffer& buffer) const {
    return static_cast<const TCsvRecordBuffer&>(buffer).bookmarkFlag;
}

void TCustomCsvDataSet::setBookmarkFlag(TRecordBuffer& buffer, TBookmarkFlag flag) {
    static_cast<TCsvRecordBuffer&>(buffer).bookmarkFlag = flag;
}

TBookmark TCustomCsvDataSet::getBookmarkData(const TRecordBuffer& buffer) const {
    return static_cast<const TCsvRecordBuffer&>(buffer).bookmarkPosition;
}

void TCustomCsvDataSet::setBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) {
    static_cast<TCsvRecordBuffer&>(buffer).bookmarkPosition = bookmark.value_or(-1);
}

void TCustomCsvDataSet::internalGotoBookmark(const TBookmark& bookmark) {
    if (bookmark)
        m_currentRow = *bookmark;
}

bool TCustomCsvDataSet::bookmarkValid(const TBookmark& bookmark) const {
    return bookmark && *bookmark >= 0 && *bookmark < rowCount();
}

int TCustomCsvDataSet::compareBookmarks(const TBookmark& a, const TBookmark& b) const {
    const int left = a.value_or(kMissingBookmark);
    const int right = b.value_or(kMissingBookmark);
    return left < right ? -1 : (left > right ? 1 : 0);
}

int TCustomCsvDataSet::getRecordCount() const {
    return rowCount();
}

int TCustomCsvDataSet::getRecNo() const {
    checkActive();
    const TRecordBuffer* buffer =
        state() == TDataSetState::dsCalcFields ? calcBuffer() : activeBuffer();
    // An empty table has no record; it reports 0 so that "number + 1 of count"
    // never shows a negative number.
    if (!buffer)
        return 0;
    return static_cast<const TCsvRecordBuffer*>(buffer)->bookmarkPosition;
}

void TCustomCsvDataSet::internalSetRecNo(int recNo) {
    if (recNo < 0 || recNo >= rowCount())
        return;
    m_currentRow = recNo;
}

void TCustomCsvDataSet::internalDelete() {
    if (m_currentRow >= 0 && m_currentRow < rowCount()) {
        m_rows.erase(m_rows.begin() + m_currentRow);
        noteRows(RowsChange::Kind::Removed, m_currentRow, m_currentRow);
        if (m_currentRow >= rowCount())
            m_currentRow = rowCount() - 1; // kBeforeFirst when the table became empty
    }
    m_changed = true;
}

void TCustomCsvDataSet::deleteRows(std::vector<int> rowIndexes) {
    // The record goes at once: heap rows are freed, and arena chunks it took
    // from a delete of every row go back to the system.
    takeRows(std::move(rowIndexes));
}

CsvRemovedRows TCustomCsvDataSet::takeRows(std::vector<int> rowIndexes) {
    checkBrowseMode();
    CsvRemovedRows removed;
    if (rowIndexes.empty())
        return removed;
    if (!getCanModify())
        throw EDatabaseError("Cannot modify a read-only dataset");
    const int count = rowCount();
    for (const int index : rowIndexes) {
        if (index < 0 || index >= count)
            raise("Row index " + std::to_string(index) + " out of range");
    }
    std::sort(rowIndexes.begin(), rowIndexes.end());
    rowIndexes.erase(std::unique(rowIndexes.begin(), rowIndexes.end()), rowIndexes.end());
    const int lastDeleted = rowIndexes.back();
    const int deleted = static_cast<int>(rowIndexes.size());
    removed.m_changedBefore = m_changed;

    if (deleted == count) {
        // Nothing stays: the row list and the arena's chunks go over whole.
        removed.m_allRows = true;
        takeEveryRow(removed);
    } else {
        // One pass: the rows that stay move down over the gaps, the deleted
        // ones into the record (their lines stay where they are).
        removed.m_rows.reserve(rowIndexes.size());
        auto keep = m_rows.begin() + rowIndexes.front();
        auto next = rowIndexes.begin();
        for (auto row = keep; row != m_rows.end(); ++row) {
            if (next != rowIndexes.end() && *next == row - m_rows.begin()) {
                ++next;
                removed.m_rows.push_back(std::move(*row));
                continue;
            }
            *keep++ = std::move(*row);
        }
        m_rows.erase(keep, m_rows.end());
        // The runs of deleted rows, the last first, so that each is numbered
        // as the rows stand when it goes.
        for (auto end = rowIndexes.end(); end != rowIndexes.begin();) {
            auto start = end - 1;
            while (start != rowIndexes.begin() && *(start - 1) == *start - 1)
                --start;
            noteRows(RowsChange::Kind::Removed, *start, *(end - 1));
            end = start;
        }
    }
    removed.m_indexes = std::move(rowIndexes);
    removed.m_generationAfter = m_rowsGeneration;
    m_changed = true;
    // The row behind the last deleted one has moved up by the deleted count.
    m_currentRow =
        rowCount() == 0 ? kBeforeFirst : std::min(lastDeleted + 1 - deleted, rowCount() - 1);
    // The framework re-reads the records around the cursor and tells the
    // attached controls once.
    resync();
    return removed;
}

void TCustomCsvDataSet::clearTable() {
    checkActive();
    // The record being edited or inserted would only be lost with the rest.
    if (state() == TDataSetState::dsEdit || state() == TDataSetState::dsInsert)
        cancel();
    dropRows();
    first();
    if (m_savesChanges && !m_resolvedFileName.empty()) {
        std::error_code error;
        std::filesystem::remove(m_resolvedFileName, error);
    }
}

CsvRemovedRows TCustomCsvDataSet::takeAllRows() {
    checkActive();
    if (state() == TDataSetState::dsEdit || state() == TDataSetState::dsInsert)
        cancel();
    CsvRemovedRows removed;
    removed.m_allRows = true;
    removed.m_changedBefore = m_changed;
    if (m_savesChanges && !m_resolvedFileName.empty()) {
        // Renamed beside itself instead of deleted: the restore renames it
        // back. When it cannot be renamed it is deleted, as a clear does.
        static unsigned asideNumber = 0;
        const std::string aside = m_resolvedFileName + ".undo" + std::to_string(++asideNumber);
        std::error_code error;
        if (std::filesystem::exists(m_resolvedFileName, error)) {
            std::filesystem::rename(m_resolvedFileName, aside, error);
            if (error) {
                std::filesystem::remove(m_resolvedFileName, error);
            } else {
                removed.m_workingFile = m_resolvedFileName;
                removed.m_asideFile = aside;
            }
        }
    }
    takeEveryRow(removed);
    removed.m_generationAfter = m_rowsGeneration;
    first();
    return removed;
}

void TCustomCsvDataSet::takeEveryRow(CsvRemovedRows& removed) {
    if (!m_rows.empty())
        noteRows(RowsChange::Kind::Removed, 0, rowCount() - 1);
    removed.m_rows = std::move(m_rows);
    m_rows = {};
    removed.m_chunks = m_rowArena.takeChunks();
    m_sortScratch.release();
    m_currentRow = kBeforeFirst;
}

void TCustomCsvDataSet::restoreRows(CsvRemovedRows& removed) {
    checkBrowseMode();
    if (removed.m_rows.empty())
        return;
    if (!getCanModify())
        throw EDatabaseError("Cannot modify a read-only dataset");
    const bool unchangedSince = m_rowsGeneration == removed.m_generationAfter;
    const auto restored = removed.m_rows.size();
    const auto kept = m_rows.size();
    // Where restored row k goes: its old position, or behind every row
    // when the table has fewer rows now (strictly ascending either way).
    const auto place = [&](std::size_t k) {
        const std::size_t old =
            removed.m_indexes.empty() ? k : static_cast<std::size_t>(removed.m_indexes[k]);
        return std::min(old, kept + k);
    };
    m_rowArena.adoptChunks(std::move(removed.m_chunks));
    if (kept == 0) {
        m_rows = std::move(removed.m_rows);
    } else {
        // One pass from the back: each place takes its restored row or the
        // next kept row, so nothing moves twice.
        m_rows.resize(kept + restored);
        std::size_t next = kept;
        std::size_t k = restored;
        for (std::size_t to = kept + restored; k > 0 && to-- > 0;) {
            // Once every restored row is placed, the kept rows below stand
            // where they were.
            if (place(k - 1) == to && place(k - 1) == to)
                m_rows[to] = std::move(removed.m_rows[--k]);
            else
                m_rows[to] = std::move(m_rows[--next]);
        }
    }
    removed.m_rows = {};
    // Runs of neighbouring places, first to last, each numbered as the rows
    // stand once it is back.
    for (std::size_t start = 0; start < restored;) {
        std::size_t end = start;
        while (end + 1 < restored && place(end + 1) == place(end) + 1)
            ++end;
        noteRows(RowsChange::Kind::Inserted, static_cast<int>(place(start)),
                 static_cast<int>(place(end)));
        start = end + 1;
    }
    if (!removed.m_asideFile.empty()) {
        std::error_code error;
        std::filesystem::rename(removed.m_asideFile, removed.m_workingFile, error);
        if (!error)
            removed.m_asideFile.clear();
    }
    // Nothing else changed the rows since: they stand as they did, and so
    // does the working file. Otherwise the next save writes them.
    m_changed = unchangedSince ? removed.m_changedBefore : true;
    m_currentRow = static_cast<std::int32_t>(place(0));
    resync();
}

bool TCustomCsvDataSet::locateRecord(const std::string& keyFields,
                                     const std::vector<std::optional<FieldValue>>& keyValues,
                                     const TLocateOptions& options) {
    const char delimiter = keyFields.find(',') != std::string::npos ? ',' : ';';
    const auto names = splitNames(keyFields, delimiter, kMaxLocateNames);
    if (!names || names->size() != keyValues.size())
        return false;
    std::vector<const TField*> keys;
    keys.reserve(names->size());
    for (const std::string& name : *names)
        keys.push_back(&fieldByName(name));

    const bool compareTexts = options.caseInsensitive || options.partialKey;
    for (int row = 0; row < rowCount(); ++row) {
        bool match = true;
        for (std::size_t k = 0; match && k < keys.size(); ++k) {
            const std::optional<FieldValue> cell = fieldValueAt(row, *keys[k]);
            const std::optional<FieldValue>& key = keyValues[k];
            if (valuesEqual(cell, key))
                continue;
            match = false;
            if (!compareTexts || !cell || !key)
                continue;
            const auto* cellText = std::get_if<std::string>(&*cell);
            const auto* keyText = std::get_if<std::string>(&*key);
            if (!cellText || !keyText)
                continue;
            const std::string a = options.caseInsensitive ? upperCase(*cellText) : *cellText;
            const std::string b = options.caseInsensitive ? upperCase(*keyText) : *keyText;
            match = a == b || (options.partialKey && a.compare(0, b.size(), b) == 0);
        }
        if (match) {
            m_currentRow = row;
            return true;
        }
    }
    return false;
}
