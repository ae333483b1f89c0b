// The field hooks: typed values to and from cell texts, and reading a field
// of any row without moving the cursor. (Calculated fields live in the record
// buffer instead: csv_data_set_calc_fields.cpp.)
//
//   field type   column kind     cell text written              cell text read
//   ftString     Text            the value cut to the size;     unquoted when it begins and
//                                quoted when it holds the       ends with '"'; cut to the size
//                                separator, CR, LF or '"' (or
//                                '\' in backslash mode)
//   ftInteger    Number          decimal                        32-bit integer, else null
//   ftFloat      Number          general format, '.'            '.' form, then the locale's
//   ftBoolean    Number          "1" / "0"                      non-zero integer is true
//   ftDateTime   DateTimeText    yyyy-mm-dd hh:nn:ss            parseDateTimeText
//   ftDate       DateText        yyyy-mm-dd                     parseDateText
//   ftTime       TimeText        hh:nn:ss                       parseTimeText
//   ftDateTime   UnixTime        8-digit upper-case hex secs    hex seconds since 1970
//   ftDateTime   ZonedUnixTime   the same minus the correction  the same plus the correction
//
// A string written into a row's first cell that begins with ">>" gets one
// blank in front (reads trim it), so that its line is not taken for a
// special line when read back.
// An empty cell is null for every type; a text that does not convert reads as
// null without an error.

#include "db/data_source.h"
#include "db/format_settings.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"
#include "table/csv_row_formatter.h"
#include "table/field_value_cast.h"

#include <algorithm>
#include <exception>

using namespace field_value_cast;

namespace {

constexpr std::string_view kTypeNotHandled = "SetFieldData Error - Field type not handled";
constexpr std::string_view kDateTimeConversion =
    "SetFieldData Error - TimeT-to-DateTime conversion error";
constexpr int kMaxValueSize = 2048;

} // namespace

// ---- Shared steps ---------------------------------------------------------------

void TCustomCsvDataSet::ensureHeaderRow() const {
    if (!m_headerRow.empty() || m_columns.empty())
        return;
    auto* self = const_cast<TCustomCsvDataSet*>(this);
    self->m_headerRow = columnNamesLine();
    self->processCsvHeaderRow();
}

const CsvColumn& TCustomCsvDataSet::readableColumn(const TField& field) const {
    const CsvColumn* column = columnOfField(field);
    if (!column)
        raise("Unable to locate CSV file information for field " + field.fieldName());
    if (column->position < 0)
        raise("Physical location of CSV field " + field.fieldName() + " unknown");
    return *column;
}

std::string TCustomCsvDataSet::cellTextOf(const TField& field, const CsvColumn& column,
                                          const CsvRow& row, bool* guard, CsvRow* writeBack) const {
    const std::string_view cell = row.getCell(column.position);
    std::string text = field.dataType() == TFieldType::ftString && isQuotedCell(cell)
                           ? unquoteValue(cell, m_enquoteBackslash)
                           : std::string(cell);
    if (m_onGetFieldData && row.loadPosition() >= 0 && guard && !*guard) {
        const std::string before = text;
        *guard = true;
        try {
            m_onGetFieldData(const_cast<TCustomCsvDataSet&>(*this), 0, nullptr, field.fieldName(),
                             text);
        } catch (...) {
            *guard = false;
            throw;
        }
        *guard = false;
        if (writeBack && text != before)
            writeBack->setCell(column.position, text, m_separator);
    }
    return text;
}

std::optional<FieldValue> TCustomCsvDataSet::convertCellText(const TField& field,
                                                             const CsvColumn& column,
                                                             const std::string& text) const {
    switch (field.dataType()) {
    case TFieldType::ftString:
        if (field.size() > 0 && text.size() > static_cast<std::size_t>(field.size()))
            return FieldValue(text.substr(0, static_cast<std::size_t>(field.size())));
        return FieldValue(text);
    case TFieldType::ftInteger:
        if (const auto number = integerFromText(text))
            return FieldValue(*number);
        return std::nullopt;
    case TFieldType::ftBoolean:
        return FieldValue(booleanFromText(text));
    case TFieldType::ftFloat:
        if (const auto real = floatFromText(text, formatSettings().decimalSeparator))
            return FieldValue(*real);
        return std::nullopt;
    case TFieldType::ftDate:
        if (column.kind != CsvColumnKind::DateText)
            raise(kDateTimeConversion);
        if (const auto date = parseDateText(text))
            return FieldValue(*date);
        return std::nullopt;
    case TFieldType::ftTime:
        if (column.kind != CsvColumnKind::TimeText)
            raise(kDateTimeConversion);
        if (const auto time = parseTimeText(text))
            return FieldValue(*time);
        return std::nullopt;
    case TFieldType::ftDateTime: {
        std::optional<TDateTime> moment;
        switch (column.kind) {
        case CsvColumnKind::DateTimeText:
            moment = parseDateTimeText(text);
            break;
        case CsvColumnKind::UnixTime:
            moment = unixTimeFromCellText(text, 0);
            break;
        case CsvColumnKind::ZonedUnixTime:
            moment = unixTimeFromCellText(text, m_timeZoneCorrection);
            break;
        case CsvColumnKind::DateText:
            moment = parseDateText(text);
            break;
        case CsvColumnKind::TimeText:
            break;
        default:
            raise(kDateTimeConversion);
        }
        if (moment)
            return FieldValue(*moment);
        return std::nullopt;
    }
    default:
        raise(kTypeNotHandled, static_cast<int>(field.dataType()));
    }
}

std::string TCustomCsvDataSet::cellTextFor(const TField& field, const FieldValue* value) {
    std::string text;
    cellTextFor(field, value, text);
    return text;
}

void TCustomCsvDataSet::cellTextFor(const TField& field, const FieldValue* value,
                                    std::string& text) {
    const CsvColumn* column = columnOfField(field);
    if (!column)
        raise("Unable to locate CSV file information for field " + field.fieldName());
    cellTextFor(field, column, value, text);
}

std::string_view TCustomCsvDataSet::stringCellText(const TField& field, const CsvColumn& column,
                                                   std::string_view source, std::string& scratch) {
    const StringCell cell =
        formatStringCell(source, stringCutSize(field, column), column.position == 0, m_separator,
                         m_enquoteBackslash, scratch);
    if (cell.setsBackslashMode && !m_enquoteBackslash)
        enterBackslashMode();
    return cell.text;
}

int TCustomCsvDataSet::stringCutSize(const TField& field, const CsvColumn& column) {
    return field.size() > 0 ? field.size() : column.size;
}

void TCustomCsvDataSet::reserveRows(std::size_t additional) {
    try {
        m_rows.reserve(m_rows.size() + additional);
    } catch (const std::exception&) {
        // Only a hint: the rows grow one by one instead.
    }
}

void TCustomCsvDataSet::cellTextFor(const TField& field, const CsvColumn* column,
                                    const FieldValue* value, std::string& text) {
    text.clear();
    if (!value)
        return;
    const int kind = static_cast<int>(column->kind);
    switch (field.dataType()) {
    case TFieldType::ftString: {
        std::string converted;
        std::string_view source;
        if (const auto* own = std::get_if<std::string>(value)) {
            source = *own;
        } else {
            converted = stringOf(*value);
            source = converted;
        }
        // The text is the scratch; a value that goes in unchanged is copied.
        const std::string_view cell = stringCellText(field, *column, source, text);
        if (cell.data() != text.data())
            text.assign(cell);
        return;
    }
    case TFieldType::ftInteger:
        text = integerToCellText(integerOf(*value));
        return;
    case TFieldType::ftBoolean:
        text = booleanToCellText(booleanOf(*value));
        return;
    case TFieldType::ftFloat:
        text = floatToCellText(doubleOf(*value));
        return;
    case TFieldType::ftDate:
        if (column->kind != CsvColumnKind::DateText)
            raise(kTypeNotHandled, kind);
        text = formatDateText(doubleOf(*value));
        return;
    case TFieldType::ftTime:
        if (column->kind != CsvColumnKind::TimeText)
            raise(kTypeNotHandled, kind);
        text = formatTimeText(doubleOf(*value));
        return;
    case TFieldType::ftDateTime:
        switch (column->kind) {
        case CsvColumnKind::DateTimeText:
            text = formatDateTimeText(doubleOf(*value));
            return;
        case CsvColumnKind::DateText:
            text = formatDateText(doubleOf(*value));
            return;
        case CsvColumnKind::TimeText:
            text = formatTimeText(doubleOf(*value));
            return;
        case CsvColumnKind::UnixTime:
            text = unixTimeToCellText(doubleOf(*value), 0);
            return;
        case CsvColumnKind::ZonedUnixTime:
            text = unixTimeToCellText(doubleOf(*value), m_timeZoneCorrection);
            return;
        default:
            raise(kDateTimeConversion, kind);
        }
    default:
        raise(kTypeNotHandled, kind);
    }
}

void TCustomCsvDataSet::enterBackslashMode() {
    // A quoted cell written in normal mode keeps its backslashes single; in
    // backslash mode each would escape the character behind it ("a\b,c"
    // would read as "ab,c"). Before the mode changes, every such string cell
    // of the stored rows and of the active record is written again in its
    // backslash form, so that it reads the same value as before.
    const auto requote = [this](CsvRow& row) {
        for (const CsvColumn& column : m_columns) {
            if (column.dataType != TFieldType::ftString || column.position < 0)
                continue;
            const std::string_view cell = row.getCell(column.position);
            if (!isQuotedCell(cell) || cell.find('\\') == std::string_view::npos)
                continue;
            const std::string text = quoteValue(unquoteValue(cell, false), true).text;
            row.setCell(column.position, text, m_separator);
        }
    };
    for (CsvRow& row : m_rows)
        requote(row);
    if (!m_rows.empty())
        noteRows(RowsChange::Kind::Changed, 0, rowCount() - 1);
    if (TCsvRecordBuffer* record = activeCsvBuffer())
        requote(record->row);
    m_enquoteBackslash = true;
}

// ---- The hooks --------------------------------------------------------------------

void TCustomCsvDataSet::setFieldData(TField& field, const FieldValue* source) {
    ensureHeaderRow();
    TCsvRecordBuffer* record = activeCsvBuffer();
    if (!record)
        return;
    if (field.isCalculated()) {
        writeCalcField(field, *record, source);
        return;
    }
    const CsvColumn* column = columnOfField(field);
    if (!column)
        raise("Unable to locate CSV file information for field " + field.fieldName());
    // A column without a cell position cannot hold the value.
    if (column->position < 0)
        return;
    cellTextFor(field, column, source, m_cellText);
    record->row.setCell(column->position, m_cellText, m_separator);
    if (m_onSetFieldData && record->row.loadPosition() >= 0)
        m_onSetFieldData(*this, 0, nullptr, field.fieldName(), std::string(m_cellText));
    m_changed = true;
    dataEvent(TDataEvent::deFieldChange, &field);
}

bool TCustomCsvDataSet::getFieldData(const TField& field, FieldValue* dest) const {
    ensureHeaderRow();
    if (!active())
        return false;
    TCsvRecordBuffer* record = activeCsvBuffer();
    if (!record)
        return false;
    if (field.isCalculated())
        return readCalcField(field, *record, dest);
    const CsvColumn& column = readableColumn(field);
    if (field.dataSize() > kMaxValueSize)
        return false;
    const std::string text =
        cellTextOf(field, column, record->row, &record->readGuard, &record->row);
    if (text.empty())
        return false;
    if (!dest)
        return true;
    std::optional<FieldValue> value = convertCellText(field, column, text);
    if (!value)
        return false;
    *dest = std::move(*value);
    return true;
}

std::optional<FieldValue> TCustomCsvDataSet::fieldValueAt(int row, const TField& field) const {
    if (row < 0 || row >= rowCount() || field.isCalculated())
        return std::nullopt;
    ensureHeaderRow();
    const CsvColumn& column = readableColumn(field);
    if (field.dataSize() > kMaxValueSize)
        return std::nullopt;
    const std::string text =
        cellTextOf(field, column, m_rows[static_cast<std::size_t>(row)], &m_rowReadGuard, nullptr);
    if (text.empty())
        return std::nullopt;
    return convertCellText(field, column, text);
}
