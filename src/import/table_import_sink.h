#pragma once

#include "db/field.h"
#include "import/price_list_import.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class TCustomCsvDataSet;
class TField;

// Feeds an import into the price-list table: every line becomes one row
// appended after the last, with its 13 columns set by position.
//
// Each column is set by itself: a text column takes the trimmed text (cut to
// its size), an integer column the text's value (empty text: null; text that
// is not a decimal integer: the column stays null), a price column the
// decoded number (no number: null). The row is stored exactly as appending,
// setting the fields through their field objects and posting would store
// it, but through the table's direct append path.
//
// The table's attached controls are suspended from beginFile() to endFile()
// and refresh once; afterwards the current row is the last row appended.
// REQUIRES: the table is open and has the price-list columns (the field at
// table position i is the column of Trelm position i).
class TableImportSink : public ImportSink {
public:
    explicit TableImportSink(TCustomCsvDataSet& table);

    void beginFile() override;
    void expectLines(std::uint64_t lines) override;
    void addLine(std::string_view line, const DecodedLine& fields) override;
    // Lays the lines out on the reading thread when the table has exactly
    // the price-list columns; addPrepared stores such a line through the
    // table's appendFormattedRow, which declines once the table's escape
    // mode has changed (the line then comes to addLine).
    std::unique_ptr<LinePreparer> makePreparer() override;
    bool addPrepared(PreparedLine line) override;
    void endFile() override;

private:
    // The text of one column's cell, empty when setting the column fails: a
    // view of the decoded text itself when it goes in unchanged, else of
    // `scratch`, whose room is reused from line to line.
    std::string_view cellText(int position, const DecodedField& field, std::string& scratch);

    TCustomCsvDataSet& m_table;
    std::array<TField*, kTrelmFieldCount> m_fields{};
    // Whether the column's cell text comes straight from the decoded value
    // (an integer or float field) instead of through the table's write.
    std::array<bool, kTrelmFieldCount> m_direct{};
    // The layout the preparer works with, for addPrepared.
    std::optional<CsvRowFormatter> m_formatter;
    std::array<std::string, kTrelmFieldCount> m_scratch;
    bool m_suspended = false;
};

// ImportFile: imports the price list `fileName` into `table` behind the wait
// pointer, its text read in `codePage` (recognised by default). Raises
// EInOutError when the file cannot be opened or read to its end ("File not
// found", "File access denied", ...); rows added before the error stay.
ImportStatistics importFile(TCustomCsvDataSet& table, const std::string& fileName,
                            WaitCursor* waitCursor, char decimalSeparator,
                            CodePage codePage = CodePage::Automatic);
