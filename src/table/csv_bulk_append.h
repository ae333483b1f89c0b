#pragma once

#include "table/csv_row_formatter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TCustomCsvDataSet;
class TField;

// CsvBulkAppend: the one road by which a long run of rows (a price-list
// import) enters a table.
//
//   CsvBulkAppend rows(table, fields);  // begin: the table's controls are suspended
//   rows.reserve(n);                    // optional: room for about n rows
//   rows.layout()                       // optional: a CsvRowLayout that lays rows
//                                       //   out ahead, on a thread of its own
//   rows.append(values[, laidOut]);     // one row a call, on the table's thread
//   rows.end();                         // controls resume and refresh once
//                                       //   (the destructor ends too)
//
// Each append stores exactly the row that append(), setting fields[k] from
// values[k] for every k in order, and post() store, where a field whose
// value cannot be set stays null and the others go on; afterwards the row
// is the table's current record, changed() is true. Two ways lead there and
// append chooses between them row by row:
//   - fast: the row's line is laid out cell by cell straight from the values
//     (CsvRowLayout, on this thread or ahead on another) and stored in one
//     step;
//   - general: append, the field writes and post themselves (a string that
//     switches the table to backslash escapes, a value of another type than
//     its field's, a table whose fields are not one string, integer or
//     float field per column in column order).
// A row laid out ahead is stored only when the table still writes its cells
// the way the layout was taken (separator, escape mode); otherwise append
// takes the values again.
//
// Errors of append are those of a post (read-only table, closed table,
// duplicate key, out of memory); the row is then not stored, and the next
// append may follow.
// Single-threaded like the table, except CsvRowLayout objects.

// The value one field of a new row is set from.
struct CsvAppendValue {
    enum class Kind : std::uint8_t {
        Null,   // the field is not set: it stays null (an empty cell)
        Text,   // set as a text, like TField::setAsString
        Number, // set as a floating-point number, like TField::setAsFloat
    };
    Kind kind = Kind::Null;
    std::string_view text; // Text: the value; valid during append only
    double number = 0;     // Number: the value

    static CsvAppendValue null() noexcept { return {}; }
    static CsvAppendValue ofText(std::string_view value) noexcept { return {Kind::Text, value, 0}; }
    static CsvAppendValue ofNumber(double value) noexcept { return {Kind::Number, {}, value}; }
};

// Lays out rows of CsvAppendValue as the table stores them, for one thread:
// it holds its own copy of everything it needs and touches no table. Made
// by CsvBulkAppend::layout(); use one per thread.
class CsvRowLayout {
public:
    // Lays out `values` (one per field, in field order) as the next row of
    // `out` and returns true; false when the row needs the general way
    // (`out` is as before). Throws std::bad_alloc when memory runs out.
    bool layOut(std::span<const CsvAppendValue> values, CsvRowFormatter::Rows& out);

private:
    friend class CsvBulkAppend;
    // How a cell is written from a value.
    enum class CellKind : std::uint8_t { String, Integer, Float };

    CsvRowLayout(CsvRowFormatter formatter, std::vector<CellKind> kinds)
        : m_formatter(std::move(formatter))
        , m_kinds(std::move(kinds)) {}

    // The cells of the row in progress; false at the first one that needs
    // the general way.
    bool layOutCells(std::span<const CsvAppendValue> values);

    CsvRowFormatter m_formatter;
    std::vector<CellKind> m_kinds;
    std::string m_number;
};

class CsvBulkAppend {
public:
    // Begins a run of appends: suspends the table's attached controls.
    // fields[k] is the field set from values[k]; a null entry is skipped
    // (its value is ignored). REQUIRES: every field belongs to `table`; the
    // table outlives this object.
    CsvBulkAppend(TCustomCsvDataSet& table, std::vector<TField*> fields);
    // Ends the run when end() was not called.
    ~CsvBulkAppend();
    CsvBulkAppend(const CsvBulkAppend&) = delete;
    CsvBulkAppend& operator=(const CsvBulkAppend&) = delete;

    // Room for about `rows` more rows. Only a hint: the memory may not be
    // there, and more or fewer rows may come.
    void reserve(std::size_t rows);

    // A layout of this run's rows for another thread; nullptr when the
    // table has no fast way for these fields (closed, or the fields are not
    // one string, integer or float field per column in column order).
    std::unique_ptr<CsvRowLayout> layout() const;

    // Appends one row (see above). `values` has one entry per field (missing
    // ones count as null). `laidOut`, when given, is the same row laid out
    // by a layout() of this run.
    void append(std::span<const CsvAppendValue> values,
                const CsvRowFormatter::Row* laidOut = nullptr);

    // Stores a row laid out ahead by a layout() of this run, as append()
    // would, and returns true; false, storing nothing, when the table no
    // longer writes its cells the way the row was laid out (then append()
    // the values). Lets a caller build the values only when they are needed.
    bool appendLaidOut(const CsvRowFormatter::Row& laidOut);

    // Resumes the attached controls, which refresh once. Further calls do
    // nothing; no append may follow.
    void end() noexcept;

private:
    // The general way: append, set each field from its value (an error
    // leaves that field null; running out of memory is no such error) and
    // post; the insert is cancelled when the post fails.
    void appendThroughFields(std::span<const CsvAppendValue> values);

    TCustomCsvDataSet& m_table;
    std::vector<TField*> m_fields;
    // The layout of this thread, when there is a fast way, and its store of
    // one row.
    std::unique_ptr<CsvRowLayout> m_layout;
    CsvRowFormatter::Rows m_oneRow;
    // The text of a field write, its room reused.
    std::string m_text;
    bool m_suspended = false;
};
