#include "import/table_import_sink.h"

#include "import/trelm_layout.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"

#include <exception>
#include <optional>

namespace {

// The cell text of an integer or price column straight from its decoded
// value, as the table writes an integer or float field: empty for no value.
// nullopt when the text needs the table's general write (a sign, more than
// nine digits, anything that is no plain number). A price's text is put in
// `scratch`.
std::optional<std::string_view> directNumberText(TrelmColumnType type, const DecodedField& field,
                                                 std::string& scratch)
{
    if (type == TrelmColumnType::Price) {
        if (!field.price)
            return std::string_view();
        scratch = floatToCellText(*field.price);
        return std::string_view(scratch);
    }
    if (field.text.empty())
        return std::string_view();
    return plainIntegerCellText(field.text);
}

// Lays out a price-list line as the sink's addLine would write it, cell by
// cell: strings by the table's string rule, integers and prices straight
// from their values. A line it cannot vouch for (a signed or out-of-range
// integer, a string whose quoting switches the table to backslash escapes)
// goes to the sink's full path.
class TableLinePreparer : public LinePreparer {
public:
    explicit TableLinePreparer(CsvRowFormatter formatter) : m_formatter(std::move(formatter)) {}

    bool prepare(const DecodedLine& fields, PreparedLines& out) override
    {
        try {
            if (layOut(fields))
                return m_formatter.endRow(out);
        } catch (...) {
            m_formatter.dropRow();
            throw;
        }
        m_formatter.dropRow();
        return false;
    }

private:
    // The cells of the row in progress; false at the first one that needs
    // the full path.
    bool layOut(const DecodedLine& fields)
    {
        for (int i = 0; i < kTrelmFieldCount; ++i) {
            const DecodedField& field = fields.fields[i];
            const TrelmColumnType type = kTrelmColumns[i].type;
            if (type == TrelmColumnType::String) {
                if (!m_formatter.appendString(field.text))
                    return false;
            } else if (const auto text = directNumberText(type, field, m_priceText)) {
                m_formatter.appendCellText(*text);
            } else {
                return false;
            }
        }
        return true;
    }

    CsvRowFormatter m_formatter;
    std::string m_priceText;
};

} // namespace

TableImportSink::TableImportSink(TCustomCsvDataSet& table) : m_table(table)
{
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        m_fields[i] = table.findField(std::string(kTrelmColumns[i].name));
        // The numeric columns write their cell texts straight from the
        // value, as the table does for a field of that type.
        m_direct[i] = m_fields[i] &&
                      ((kTrelmColumns[i].type == TrelmColumnType::Integer &&
                        m_fields[i]->dataType() == TFieldType::ftInteger) ||
                       (kTrelmColumns[i].type == TrelmColumnType::Price &&
                        m_fields[i]->dataType() == TFieldType::ftFloat));
    }
}

void TableImportSink::beginFile()
{
    m_table.disableControls();
    m_suspended = true;
}

void TableImportSink::endFile()
{
    if (m_suspended) {
        m_suspended = false;
        m_table.enableControls();
    }
}

void TableImportSink::expectLines(std::uint64_t lines)
{
    m_table.reserveRows(static_cast<std::size_t>(lines));
}

std::unique_ptr<LinePreparer> TableImportSink::makePreparer()
{
    // Only a table whose columns are exactly the price list's, strings as
    // strings and numbers written straight from their values.
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        const bool string = kTrelmColumns[i].type == TrelmColumnType::String;
        if (!m_fields[i] || (string ? m_fields[i]->dataType() != TFieldType::ftString
                                    : !m_direct[i]))
            return nullptr;
    }
    m_formatter = m_table.rowFormatter(m_fields);
    if (!m_formatter)
        return nullptr;
    return std::make_unique<TableLinePreparer>(*m_formatter);
}

bool TableImportSink::addPrepared(PreparedLine line)
{
    return m_formatter && m_table.appendFormattedRow(*m_formatter, line);
}

std::string_view TableImportSink::cellText(int position, const DecodedField& decoded,
                                           std::string& scratch)
{
    TField* field = m_fields[position];
    if (!field)
        return {};
    if (m_direct[position]) {
        if (const auto text = directNumberText(kTrelmColumns[position].type, decoded, scratch))
            return *text;
        // Signs and out-of-range numbers take the general road below.
    }
    try {
        switch (kTrelmColumns[position].type) {
        case TrelmColumnType::String:
            if (decoded.text.empty())
                return {};
            return m_table.stringCellText(*field, decoded.text, scratch);
        case TrelmColumnType::Integer: {
            // The integer column's text rule: empty is null, a decimal
            // integer with an optional sign is its value, anything else fails
            // and leaves the column null.
            const auto number = integerFromText(decoded.text);
            if (!number)
                return {};
            const FieldValue value{*number};
            m_table.cellTextFor(*field, &value, scratch);
            return scratch;
        }
        case TrelmColumnType::Price: {
            if (!decoded.price)
                return {};
            const FieldValue value{*decoded.price};
            m_table.cellTextFor(*field, &value, scratch);
            return scratch;
        }
        }
    } catch (const std::exception&) {
        // One column's failure leaves that column empty; the others go on.
    }
    return {};
}

void TableImportSink::addLine(std::string_view, const DecodedLine& fields)
{
    std::array<std::string_view, kTrelmFieldCount> cells;
    const bool backslashMode = m_table.enquoteBackslash();
    for (int i = 0; i < kTrelmFieldCount; ++i)
        cells[i] = cellText(i, fields.fields[i], m_scratch[i]);
    if (m_table.enquoteBackslash() != backslashMode) {
        // A value of this line switched the table to backslash escapes
        // (a line feed inside a field): the cells quoted before the switch
        // are quoted again the new way, as the table rewrites a record
        // whose fields were set before the switch.
        for (int i = 0; i < kTrelmFieldCount; ++i)
            cells[i] = cellText(i, fields.fields[i], m_scratch[i]);
    }
    m_table.appendRowCells(cells);
}

ImportStatistics importFile(TCustomCsvDataSet& table, const std::string& fileName,
                            WaitCursor* waitCursor, char decimalSeparator, CodePage codePage)
{
    TableImportSink sink(table);
    ImportOptions options;
    options.decimalSeparator = decimalSeparator;
    options.codePage = codePage;
    return importPriceList(fileName, sink, waitCursor, options);
}
