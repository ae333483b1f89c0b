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
#include "table/field_value_cast.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

using namespace field_value_cast;

namespace {

constexpr std::string_view kTypeNotHandled = "SetFieldData Error - Field type not handled";
constexpr std::string_view kDateTimeConversion =
    "SetFieldData Error - TimeT-to-DateTime conversion error";
constexpr int kMaxValueSize = 2048;

// The float's cell text (floatToCellText) by a short road for the common
// case. When the shortest fixed-notation text that reads back as the value
// has at most 15 significant digits and the value lies in the fixed-notation
// range (0.0001 <= |x| < 1e15), that text IS the 15-digit general format with
// trailing zeros dropped: a double's spacing there is below 1/40 of the
// 15-digit step, so the nearest 15-digit decimal is that text itself. Any
// other value (zero, NaN, infinities, more digits) takes the general routine.
std::string floatCellText(double value) {
    // Prices first: a value that is a whole number of hundredths below 1e13
    // is that decimal, written without trailing zeros (same reasoning: it
    // reads back as the value and has at most 15 digits).
    const double hundredths = value * 100.0;
    if (std::fabs(hundredths) >= 1.0 && std::fabs(hundredths) < 1e15) {
        const long long whole = std::llround(hundredths);
        if (static_cast<double>(whole) / 100.0 == value) {
            char buffer[32];
            char* end =
                std::to_chars(buffer, buffer + sizeof buffer, whole < 0 ? -whole : whole).ptr;
            // Digits d...dDD become d...d.DD; pad "5" to "005" first.
            while (end - buffer < 3) {
                std::memmove(buffer + 1, buffer, static_cast<std::size_t>(end - buffer));
                buffer[0] = '0';
                ++end;
            }
            std::string text;
            text.reserve(static_cast<std::size_t>(end - buffer) + 2);
            if (whole < 0)
                text.push_back('-');
            text.append(buffer, end - 2);
            if (end[-1] != '0') {
                text.push_back('.');
                text.append(end - 2, end);
            } else if (end[-2] != '0') {
                text.push_back('.');
                text.push_back(end[-2]);
            }
            return text;
        }
    }
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        char buffer[64];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (error == std::errc()) {
            int digits = 0;
            for (const char* p = buffer; p != end; ++p) {
                if ((*p >= '1' && *p <= '9') || (*p == '0' && digits > 0))
                    ++digits;
            }
            if (digits <= 15)
                return std::string(buffer, end);
        }
    }
    return floatToCellText(value);
}

// needsQuoting by table lookup: whether any byte of `text` forces the quoted
// form for this separator and mode.
class QuotingBytes {
public:
    bool anyIn(std::string_view text, char separator, bool backslashMode) {
        if (!m_ready || separator != m_separator || backslashMode != m_backslashMode) {
            m_flags.fill(false);
            for (const char ch : {separator, '\r', '\n', '"'})
                m_flags[static_cast<unsigned char>(ch)] = true;
            if (backslashMode)
                m_flags[static_cast<unsigned char>('\\')] = true;
            m_separator = separator;
            m_backslashMode = backslashMode;
            m_ready = true;
        }
        for (const char ch : text) {
            if (m_flags[static_cast<unsigned char>(ch)])
                return true;
        }
        return false;
    }

private:
    std::array<bool, 256> m_flags{};
    char m_separator = 0;
    bool m_backslashMode = false;
    bool m_ready = false;
};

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

std::string_view TCustomCsvDataSet::stringCellText(const TField& field, std::string_view value,
                                                  std::string& scratch) {
    const CsvColumn* column = columnOfField(field);
    if (!column)
        raise("Unable to locate CSV file information for field " + field.fieldName());
    return stringCellText(field, *column, value, scratch);
}

std::string_view TCustomCsvDataSet::stringCellText(const TField& field, const CsvColumn& column,
                                                  std::string_view source, std::string& scratch) {
    // The value is a zero-terminated text cut to the field's size.
    source = source.substr(0, std::min(source.find('\0'), source.size()));
    const int size = field.size() > 0 ? field.size() : column.size;
    source = source.substr(0, static_cast<std::size_t>(std::max(size, 0)));
    static thread_local QuotingBytes quotingBytes;
    if (!quotingBytes.anyIn(source, m_separator, m_enquoteBackslash)) {
        // A line that begins with ">>" is a special line of the working
        // file and would not load back as a row: a first cell with such a
        // value gets one blank in front, which every read trims.
        if (column.position == 0 && source.starts_with(">>")) {
            scratch.assign(" ").append(source);
            return scratch;
        }
        return source;
    }
    QuotedValue quoted = quoteValue(source, m_enquoteBackslash);
    if (quoted.setsBackslashMode && !m_enquoteBackslash)
        enterBackslashMode();
    scratch = std::move(quoted.text);
    return scratch;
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
        text = floatCellText(doubleOf(*value));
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
