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

void TableImportSink::fillCell(int position, const DecodedField& decoded, std::string& cell)
{
    cell.clear();
    TField* field = m_fields[position];
    if (!field)
        return;
    try {
        switch (kTrelmColumns[position].type) {
        case TrelmColumnType::String: {
            if (decoded.text.empty())
                return;
            // Reuses the room of the previous line's text.
            std::get<std::string>(m_textValue).assign(decoded.text);
            m_table.cellTextFor(*field, &m_textValue, cell);
            return;
        }
        case TrelmColumnType::Integer: {
            // The integer column's text rule: empty is null, a decimal
            // integer with an optional sign is its value, anything else fails
            // and leaves the column null.
            const auto number = integerFromText(decoded.text);
            if (!number)
                return;
            const FieldValue value{*number};
            m_table.cellTextFor(*field, &value, cell);
            return;
        }
        case TrelmColumnType::Price: {
            if (!decoded.price)
                return;
            const FieldValue value{*decoded.price};
            m_table.cellTextFor(*field, &value, cell);
            return;
        }
        }
    } catch (const std::exception&) {
        // One column's failure leaves that column empty; the others go on.
        cell.clear();
    }
}

void TableImportSink::addLine(std::string_view, const DecodedLine& fields)
{
    std::array<std::string_view, kTrelmFieldCount> cells;
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        fillCell(i, fields.fields[i], m_cells[i]);
        cells[i] = m_cells[i];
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
