/*
 * Implements FakeDataSet on the TDataSet hooks. Each record buffer is a Buffer holding a copy of
 * one row plus one calc slot per calculated-field offset, tagged with a bookmark flag and its row
 * index. getRecord moves the cursor for the requested mode and copies the row it lands on.
 * getFieldData and setFieldData read and write the active buffer, and internalPost writes that
 * buffer back into rows at the cursor. Public flags make open, close, post or a set number of
 * deletes throw, and postCount records successful posts. idRows builds the rows tests load before
 * opening.
 */
#pragma once

// A tiny in-memory table engine for testing the dataset framework: rows are
// vectors of optional FieldValues, the cursor is a row index with
// BeforeFirst (-1) and AfterLast (-2), and the hooks behave like the CSV
// table's (fetch modes, post at the cursor, delete, record number =
// bookmark = row index). Every cursor hook is written to log() so tests can
// check where the framework puts the cursor.

#include "db/data_set.h"
#include "db/data_source.h"
#include "db/db_error.h"

#include <string>
#include <vector>

using FakeRow = std::vector<std::optional<FieldValue>>;

// size only matters for ftString columns, where setFieldData cuts stored text to that length.
struct FakeColumn {
    std::string name;
    TFieldType type;
    int size = 0;
};

class FakeDataSet : public TDataSet {
public:
    // Sentinel cursor values; every real position is a row index from 0.
    static constexpr int kBeforeFirst = -1;
    static constexpr int kAfterLast = -2;

    explicit FakeDataSet(std::vector<FakeColumn> columns)
        : m_columns(std::move(columns)) {}
    // close() can throw, e.g. with failClose set, and an exception leaving a destructor would end
    // the program, so it is swallowed.
    ~FakeDataSet() override {
        if (active()) {
            try {
                close();
            } catch (...) {
            }
        }
    }

    std::vector<FakeRow> rows;
    std::vector<std::string> log;
    // Public so that tests can place the cursor or replace rows directly.
    int cursor = kBeforeFirst;
    bool readOnly = false;
    bool failClose = false; // internalClose raises, like a save that fails
    bool failPost = false;
    bool failOpen = false; // internalOpen raises after binding the fields
    // Decremented on each failed delete, so with 2 the third delete succeeds.
    int failDeletes = 0;   // number of deletes that raise before one succeeds
    int postCount = 0;

    // A bookmark is a row index and is valid only while it lies inside rows; an empty bookmark is
    // never valid.
    bool bookmarkValid(const TBookmark& bookmark) const override {
        return bookmark && *bookmark >= 0 && *bookmark < static_cast<int>(rows.size());
    }

    using TDataSet::calcFieldsSize;
    using TDataSet::dataEvent;

    // The record number of the active (or calculation) buffer.
    int bufferPosition() const {
        // -99 means there is no active buffer, distinct from the -1 of a freshly initialized
        // record.
        const auto* buffer = static_cast<const Buffer*>(activeBuffer());
        return buffer ? buffer->position : -99;
    }
    TBookmarkFlag bufferFlag() const { return static_cast<const Buffer*>(activeBuffer())->flag; }

protected:
    // position is the row index the buffer was read from, or -1 for a new record; flag stays bfEOF
    // until a row is loaded.
    struct Buffer : TRecordBuffer {
        FakeRow values;
        std::vector<std::optional<FieldValue>> calc; // indexed by calc offset
        TBookmarkFlag flag = TBookmarkFlag::bfEOF;
        int32_t position = -1;
    };
    static Buffer& cast(TRecordBuffer& b) { return static_cast<Buffer&>(b); }
    static const Buffer& cast(const TRecordBuffer& b) { return static_cast<const Buffer&>(b); }

    std::unique_ptr<TRecordBuffer> allocRecordBuffer() override {
        auto buffer = std::make_unique<Buffer>();
        buffer->values.resize(m_columns.size());
        // calcFieldsSize() is read at allocation, giving one slot per calc offset of the fields
        // defined at that point.
        buffer->calc.resize(static_cast<size_t>(calcFieldsSize()));
        return buffer;
    }

    TGetResult getRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override {
        const int count = static_cast<int>(rows.size());
        // The mode is logged before the empty check, so even a fetch on an empty table shows up.
        log.push_back(mode == TGetMode::gmCurrent ? "get:current"
                      : mode == TGetMode::gmNext  ? "get:next"
                                                  : "get:prior");
        // With no rows, every mode reports EOF and the cursor is left where it was.
        if (count == 0)
            return TGetResult::grEOF;
        TGetResult result = TGetResult::grOK;
        switch (mode) {
        case TGetMode::gmCurrent:
            // gmCurrent reads the row under the cursor without moving it. On a sentinel it throws
            // if doCheck is set and otherwise reports grError.
            if (cursor < 0 || cursor >= count) {
                if (doCheck)
                    throw EDatabaseError("No records");
                result = TGetResult::grError;
            }
            break;
        case TGetMode::gmNext:
            // From kBeforeFirst, ++cursor gives 0, the first row; stepping past the last row parks
            // the cursor on kAfterLast.
            if (cursor == kAfterLast) {
                result = TGetResult::grEOF;
            } else if (++cursor >= count) {
                cursor = kAfterLast;
                result = TGetResult::grEOF;
            }
            break;
        case TGetMode::gmPrior:
            // From kAfterLast the prior row is the last one, e.g. index 2 of 3 rows. At 0 or
            // kBeforeFirst it reports BOF without moving.
            if (cursor == kBeforeFirst)
                result = TGetResult::grBOF;
            else if (cursor == kAfterLast)
                cursor = count - 1;
            else if (cursor > 0)
                --cursor;
            else
                result = TGetResult::grBOF;
            break;
        }
        // Only a successful fetch touches the buffer; calculated fields are filled after the row
        // is copied so that they can read it.
        if (result == TGetResult::grOK) {
            Buffer& b = cast(buffer);
            b.values = rows[static_cast<size_t>(cursor)];
            b.flag = TBookmarkFlag::bfCurrent;
            b.position = cursor;
            getCalcFields(buffer);
        }
        return result;
    }

    void internalFirst() override {
        log.push_back("first");
        // Parks before row 0 so that the next gmNext fetch returns row 0.
        cursor = kBeforeFirst;
    }
    void internalLast() override {
        log.push_back("last");
        // Parks after the last row so that the next gmPrior fetch returns the last row.
        cursor = kAfterLast;
    }
    void internalSetToRecord(TRecordBuffer& buffer) override {
        log.push_back("setTo:" + std::to_string(cast(buffer).position));
        // Moves the cursor onto the buffer's row so that a following post or delete acts on it.
        cursor = cast(buffer).position;
    }
    TBookmarkFlag getBookmarkFlag(const TRecordBuffer& buffer) const override {
        return cast(buffer).flag;
    }
    void setBookmarkFlag(TRecordBuffer& buffer, TBookmarkFlag flag) override {
        cast(buffer).flag = flag;
    }
    TBookmark getBookmarkData(const TRecordBuffer& buffer) const override {
        return cast(buffer).position;
    }
    void setBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) override {
        // An empty bookmark stores -1, the same position a new record has.
        cast(buffer).position = bookmark.value_or(-1);
    }
    void internalGotoBookmark(const TBookmark& bookmark) override {
        log.push_back("goto:" + std::to_string(bookmark.value_or(-1)));
        cursor = bookmark.value_or(kBeforeFirst);
    }
    void internalInitRecord(TRecordBuffer& buffer) override {
        Buffer& b = cast(buffer);
        // New records start with every column null, no row and bfEOF, so getRecNo reports -1 for
        // them.
        b.values.assign(m_columns.size(), std::nullopt);
        b.flag = TBookmarkFlag::bfEOF;
        b.position = -1;
    }
    void clearCalcFields(TRecordBuffer& buffer) override {
        auto& calc = cast(buffer).calc;
        std::fill(calc.begin(), calc.end(), std::nullopt);
    }
    void internalInitFieldDefs() override {
        fieldDefs().clear();
        for (const auto& c : m_columns)
            fieldDefs().add(c.name, c.type, c.size);
    }
    void internalOpen() override {
        // Field defs are rebuilt from m_columns on every open.
        internalInitFieldDefs();
        createAndBindFields();
        if (failOpen)
            throw EDatabaseError("Cannot open file fake.csv");
        cursor = kBeforeFirst;
        m_open = true;
    }
    void internalClose() override {
        // The throw comes before unbindFields, so a failed close leaves the fields bound and
        // m_open still true.
        if (failClose)
            throw EDatabaseError("Cannot create file fake.csv");
        unbindFields();
        cursor = kBeforeFirst;
        m_open = false;
    }
    bool isCursorOpen() const override { return m_open; }

    void internalPost() override {
        log.push_back("post");
        if (failPost)
            throw EDatabaseError("Key is not unique");
        ++postCount;
        const Buffer& b = cast(*activeBuffer());
        const int count = static_cast<int>(rows.size());
        // A cursor on kAfterLast becomes rows.size(), so with 3 rows the new row goes to index 3,
        // the end; kBeforeFirst inserts at the front.
        if (cursor == kBeforeFirst)
            cursor = 0;
        else if (cursor == kAfterLast)
            cursor = count;
        // dsEdit overwrites the row at the cursor; any other state inserts before it, pushing that
        // row down.
        if (state() == TDataSetState::dsEdit) {
            rows[static_cast<size_t>(cursor)] = b.values;
        } else {
            rows.insert(rows.begin() + cursor, b.values);
        }
    }
    void internalDelete() override {
        log.push_back("delete");
        if (failDeletes > 0) {
            --failDeletes;
            throw EDatabaseError("Record locked");
        }
        const int count = static_cast<int>(rows.size());
        // If the deleted row was the last one, the cursor falls back to the new last row, e.g.
        // index 1 of the remaining 2, or to kBeforeFirst when no rows are left.
        if (cursor >= 0 && cursor < count) {
            rows.erase(rows.begin() + cursor);
            if (cursor >= static_cast<int>(rows.size()))
                cursor = rows.empty() ? kBeforeFirst : static_cast<int>(rows.size()) - 1;
        }
    }
    void internalAddRecord(TRecordBuffer*, bool) override {}
    int getRecordCount() const override { return static_cast<int>(rows.size()); }
    // The record number is the active buffer's row index, not the cursor, and 0 when there is no
    // buffer.
    int getRecNo() const override {
        const TRecordBuffer* buffer = activeBuffer();
        return buffer ? cast(*buffer).position : 0;
    }
    void internalSetRecNo(int recNo) override { cursor = recNo; }
    bool getCanModify() const override { return !readOnly; }

    // Calculated fields live in calc by offset and data fields in values by their one-based
    // fieldNo. A null slot returns false, and a null dest only tests whether a value exists.
    bool getFieldData(const TField& field, FieldValue* dest) const override {
        const TRecordBuffer* buffer = activeBuffer();
        if (!buffer)
            return false;
        const Buffer& b = cast(*buffer);
        const std::optional<FieldValue>* slot = nullptr;
        if (field.isCalculated())
            slot = &b.calc[static_cast<size_t>(field.offset())];
        else
            slot = &b.values[static_cast<size_t>(field.fieldNo() - 1)];
        if (!*slot)
            return false;
        if (dest)
            *dest = **slot;
        return true;
    }

    void setFieldData(TField& field, const FieldValue* source) override {
        Buffer& b = cast(*activeBuffer());
        if (field.isCalculated()) {
            // Calculated values are stored without raising a deFieldChange event.
            b.calc[static_cast<size_t>(field.offset())] =
                source ? std::optional<FieldValue>(*source) : std::nullopt;
            return;
        }
        auto& slot = b.values[static_cast<size_t>(field.fieldNo() - 1)];
        if (!source)
            slot.reset();
        else if (field.dataType() == TFieldType::ftString)
            slot.emplace(
                std::get<std::string>(*source).substr(0, static_cast<size_t>(field.size())));
        else
            slot.emplace(*source);
        // Each data-field write raises deFieldChange with the field, which is how a source learns
        // which field changed.
        dataEvent(TDataEvent::deFieldChange, &field);
    }

private:
    std::vector<FakeColumn> m_columns;
    bool m_open = false;
};

// Rows holding the integers 0..n-1 in the single column "ID".
inline std::vector<FakeRow> idRows(int n) {
    // idRows(3) gives the rows {0}, {1}, {2}, as int32_t values for an ftInteger column.
    std::vector<FakeRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({FieldValue(int32_t(i))});
    return rows;
}
