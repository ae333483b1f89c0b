#include "import/table_import_sink.h"

#include "import/trelm_layout.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"

#include <exception>

TableImportSink::TableImportSink(TCustomCsvDataSet& table) : m_table(table)
{
    for (int i = 0; i < kTrelmFieldCount; ++i)
        m_fields[i] = table.findField(std::string(kTrelmColumns[i].name));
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

std::string_view TableImportSink::cellText(int position, const DecodedField& decoded,
                                           std::string& scratch)
{
    TField* field = m_fields[position];
    if (!field)
        return {};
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

void importFile(TCustomCsvDataSet& table, const std::string& fileName, WaitCursor* waitCursor,
                char decimalSeparator)
{
    TableImportSink sink(table);
    ImportOptions options;
    options.decimalSeparator = decimalSeparator;
    importPriceList(fileName, sink, waitCursor, options);
}
