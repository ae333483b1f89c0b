#pragma once

#include "import/price_list_import.h"
#include "table/csv_bulk_append.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class TCustomCsvDataSet;
class TField;

// Feeds an import into the price-list table: every line becomes one row
// appended after the last, with its 13 columns set by position, through the
// table's CsvBulkAppend (which decides how each row is stored).
//
// Each column is set by itself: a text column takes the trimmed text (cut to
// its size), an integer column the text's value (empty text: null; text that
// is not a decimal integer: the column stays null), a price column the
// decoded number (no number: null). The row is stored exactly as appending,
// setting the fields through their field objects and posting would store it.
//
// The table's attached controls are suspended from beginFile() to endFile()
// and refresh once; afterwards the current row is the last row appended.
// A row the table refuses for its content (a duplicate key) is an
// ELineRejected; every other error of the table ends the import.
// REQUIRES: the table has the price-list columns (the field at table
// position i is the column of Trelm position i); it is open for rows to be
// stored.
class TableImportSink : public ImportSink {
public:
    explicit TableImportSink(TCustomCsvDataSet& table);

    void beginFile() override;
    void expectLines(std::uint64_t lines) override;
    // Lays the lines out on the reading thread when the table has a fast
    // way for its columns.
    std::unique_ptr<LinePreparer> makePreparer() override;
    void addLine(std::string_view line, const DecodedLine& fields,
                 const PreparedLine* prepared) override;
    void endFile() override;

private:
    TCustomCsvDataSet& m_table;
    std::array<TField*, kTrelmFieldCount> m_fields{};
    // The run of appends from beginFile() to endFile().
    std::optional<CsvBulkAppend> m_rows;
};

// The values a decoded line sets the 13 columns from: texts for the text,
// EAN and integer positions, numbers (or null) for the prices.
std::array<CsvAppendValue, kTrelmFieldCount> appendValuesOf(const DecodedLine& fields);

// ImportFile: imports the price list `fileName` into `table` behind the wait
// pointer, its text read in `codePage` (recognised by default), reporting to
// `progress` when given (which may stop it). Raises EInOutError when the file
// cannot be opened or read ("File not found", "File access denied", ...),
// EImportError when memory runs out ("out of memory after 424,187 rows");
// rows added before the error stay.
ImportResult importFile(TCustomCsvDataSet& table, const std::string& fileName,
                        WaitCursor* waitCursor, char decimalSeparator,
                        ImportProgress* progress = nullptr,
                        CodePage codePage = CodePage::Automatic);
