/*
 * Feeds price-list import lines into the table. TableImportSink keeps a CsvBulkAppend over the
 * table's 13 fields for each file. Each line is appended either as a row that TableLinePreparer
 * laid out on the reading thread, or from the values appendValuesOf builds. beginFile must come
 * before expectLines, makePreparer and addLine, because each of them dereferences m_rows. endFile
 * ends the run.
 */
#include "import/table_import_sink.h"

#include "import/trelm_layout.h"
#include "table/csv_data_set.h"

#include <vector>

namespace {

// Lays a decoded line out on the reading thread through the table's layout.
class TableLinePreparer : public LinePreparer {
public:
    explicit TableLinePreparer(std::unique_ptr<CsvRowLayout> layout)
        : m_layout(std::move(layout)) {}

    bool prepare(const DecodedLine& fields, PreparedLines& out) override {
        return m_layout->layOut(appendValuesOf(fields), out);
    }

private:
    std::unique_ptr<CsvRowLayout> m_layout;
};

} // namespace

std::array<CsvAppendValue, kTrelmFieldCount> appendValuesOf(const DecodedLine& fields) {
    std::array<CsvAppendValue, kTrelmFieldCount> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const DecodedField& field = fields.fields[i];
        // Text and integer positions both pass their text, which the table converts; a price with
        // no decoded number keeps the default value, the null the header describes.
        if (kTrelmColumns[i].type != TrelmColumnType::Price)
            values[i] = CsvAppendValue::ofText(field.text);
        else if (field.price)
            values[i] = CsvAppendValue::ofNumber(*field.price);
    }
    return values;
}

TableImportSink::TableImportSink(TCustomCsvDataSet& table)
    : m_table(table) {
    // Each field is looked up by name once, and the array is kept in Trelm position order to match
    // the values appendValuesOf produces.
    for (int i = 0; i < kTrelmFieldCount; ++i)
        m_fields[i] = table.findField(std::string(kTrelmColumns[i].name));
}

void TableImportSink::beginFile() {
    m_rows.emplace(m_table, std::vector<TField*>(m_fields.begin(), m_fields.end()));
}

void TableImportSink::endFile() {
    m_rows.reset();
}

void TableImportSink::expectLines(std::uint64_t lines) {
    m_rows->reserve(static_cast<std::size_t>(lines));
}

std::unique_ptr<LinePreparer> TableImportSink::makePreparer() {
    // A null layout means the table has no fast way for these columns, so no preparer is made and
    // lines arrive without a prepared row.
    std::unique_ptr<CsvRowLayout> layout = m_rows->layout();
    if (!layout)
        return nullptr;
    return std::make_unique<TableLinePreparer>(std::move(layout));
}

void TableImportSink::addLine(std::string_view, const DecodedLine& fields,
                              const PreparedLine* prepared) {
    try {
        // A row laid out ahead goes in as it is; its values are built only
        // when the table cannot take it so.
        if (prepared && m_rows->appendLaidOut(*prepared))
            return;
        m_rows->append(appendValuesOf(fields));
    } catch (const ECsvKeyError& error) {
        // Only key errors become per-line rejections; any other exception passes through and ends
        // the import.
        throw ELineRejected(error.what());
    }
}

ImportResult importFile(TCustomCsvDataSet& table, const std::string& fileName,
                        WaitCursor* waitCursor, char decimalSeparator, ImportProgress* progress,
                        CodePage codePage) {
    TableImportSink sink(table);
    ImportOptions options;
    options.decimalSeparator = decimalSeparator;
    options.codePage = codePage;
    return importPriceList(fileName, sink, waitCursor, options, progress);
}
