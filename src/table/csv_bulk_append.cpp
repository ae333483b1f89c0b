/*
 * Appends rows to a CSV data set with the table's controls disabled from construction until end()
 * or the destructor. Each row first tries a row laid out ahead. Failing that, it is laid out here
 * through CsvRowLayout, which turns each value into cell text by its field's kind. As a last
 * resort it is set field by field through TField and posted. The layout is built once and rebuilt
 * when the table's separator or backslash mode changes.
 */
#include "table/csv_bulk_append.h"

#include "db/field.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"

#include <exception>
#include <new>

// ---- CsvRowLayout ------------------------------------------------------------------

bool CsvRowLayout::layOut(std::span<const CsvAppendValue> values, CsvRowFormatter::Rows& out) {
    // The formatter keeps the cells appended so far. Dropping them on both the failing and the
    // throwing path keeps them out of the next row.
    try {
        if (layOutCells(values))
            return m_formatter.endRow(out);
    } catch (...) {
        m_formatter.dropRow();
        throw;
    }
    m_formatter.dropRow();
    return false;
}

bool CsvRowLayout::layOutCells(std::span<const CsvAppendValue> values) {
    using Kind = CsvAppendValue::Kind;
    for (std::size_t k = 0; k < m_kinds.size(); ++k) {
        // Values past the end of `values` count as null, so a short row still gets one empty cell
        // for each field.
        const CsvAppendValue value = k < values.size() ? values[k] : CsvAppendValue();
        if (value.kind == Kind::Null) {
            m_formatter.appendCellText({});
            continue;
        }
        switch (m_kinds[k]) {
        case CellKind::String:
            // A number written into a string field is formatted with the
            // locale's separator: the general way.
            if (value.kind != Kind::Text || !m_formatter.appendString(value.text))
                return false;
            break;
        case CellKind::Integer: {
            // The integer field's text rule: empty text is null, a decimal
            // integer with an optional sign is its value, and anything else
            // fails to set, leaving the field null.
            if (value.kind != Kind::Text)
                return false;
            // Unsigned digits go in as a view of the value's own text ("0036" as "36"). Signed
            // text such as "+36" or "-7" takes the round trip through integerFromText.
            if (const auto plain = plainIntegerCellText(value.text)) {
                m_formatter.appendCellText(*plain);
            } else if (const auto number = integerFromText(value.text)) {
                m_number = integerToCellText(*number);
                m_formatter.appendCellText(m_number);
            } else {
                // Text that is no integer leaves an empty cell, as the field's own rule leaves the
                // field null.
                m_formatter.appendCellText({});
            }
            break;
        }
        case CellKind::Float:
            // Only a number fills a float field here. Text returns false, so the row goes through
            // the fields instead.
            if (value.kind != Kind::Number)
                return false;
            m_number = floatToCellText(value.number);
            m_formatter.appendCellText(m_number);
            break;
        }
    }
    return true;
}

// ---- CsvBulkAppend -------------------------------------------------------------------

CsvBulkAppend::CsvBulkAppend(TCustomCsvDataSet& table, std::vector<TField*> fields)
    : m_table(table)
    , m_fields(std::move(fields)) {
    // A null layout (no formatter, or a field other than string, integer or float) sends every row
    // through appendThroughFields.
    m_layout = layout();
    m_table.disableControls();
    m_suspended = true;
}

CsvBulkAppend::~CsvBulkAppend() {
    end();
}

void CsvBulkAppend::end() noexcept {
    // The flag makes only the first end() enable the controls, so the destructor after an explicit
    // end() does nothing.
    if (m_suspended) {
        m_suspended = false;
        m_table.enableControls();
    }
}

void CsvBulkAppend::reserve(std::size_t rows) {
    m_table.reserveRows(rows);
}

std::unique_ptr<CsvRowLayout> CsvBulkAppend::layout() const {
    std::optional<CsvRowFormatter> formatter = m_table.rowFormatter(m_fields);
    if (!formatter)
        return nullptr;
    std::vector<CsvRowLayout::CellKind> kinds;
    kinds.reserve(m_fields.size());
    for (const TField* field : m_fields) {
        switch (field->dataType()) {
        case TFieldType::ftString:
            kinds.push_back(CsvRowLayout::CellKind::String);
            break;
        case TFieldType::ftInteger:
            kinds.push_back(CsvRowLayout::CellKind::Integer);
            break;
        case TFieldType::ftFloat:
            kinds.push_back(CsvRowLayout::CellKind::Float);
            break;
        default:
            return nullptr;
        }
    }
    return std::unique_ptr<CsvRowLayout>(new CsvRowLayout(std::move(*formatter), std::move(kinds)));
}

bool CsvBulkAppend::appendLaidOut(const CsvRowFormatter::Row& laidOut) {
    return m_table.appendFormattedRow(laidOut);
}

void CsvBulkAppend::append(std::span<const CsvAppendValue> values,
                           const CsvRowFormatter::Row* laidOut) {
    // A row laid out ahead that the table refuses is laid out again below.
    if (laidOut && appendLaidOut(*laidOut))
        return;
    if (m_layout) {
        // Not laid out ahead, or laid out under escapes the table no longer
        // has: lay it out here, under the current ones.
        const CsvRowFormatter& formatter = m_layout->m_formatter;
        // A layout made under another separator or backslash mode would write wrong cells, so it
        // is rebuilt first. The rebuilt one may be null.
        if (formatter.separator() != m_table.separator() ||
            formatter.backslashMode() != m_table.enquoteBackslash())
            m_layout = layout();
        // m_oneRow receives exactly one row, read back as m_oneRow[0].
        m_oneRow.clear();
        if (m_layout && m_layout->layOut(values, m_oneRow) &&
            m_table.appendFormattedRow(m_oneRow[0]))
            return;
    }
    // Reached when there is no layout, the layout fails or the table refuses the row.
    appendThroughFields(values);
}

void CsvBulkAppend::appendThroughFields(std::span<const CsvAppendValue> values) {
    m_table.append();
    try {
        for (std::size_t k = 0; k < m_fields.size() && k < values.size(); ++k) {
            TField* field = m_fields[k];
            const CsvAppendValue& value = values[k];
            if (!field || value.kind == CsvAppendValue::Kind::Null)
                continue;
            try {
                if (value.kind == CsvAppendValue::Kind::Text) {
                    m_text.assign(value.text);
                    field->setAsString(m_text);
                } else {
                    field->setAsFloat(value.number);
                }
            } catch (const std::bad_alloc&) {
                // Running out of memory is no field's failure: it leaves the loop and cancels the
                // row.
                throw;
            } catch (const std::exception&) {
                // One field's failure leaves that field null; the others go on.
            }
        }
        m_table.post();
    } catch (...) {
        // The row is not stored; the table goes back to browsing.
        m_table.cancel();
        throw;
    }
}
