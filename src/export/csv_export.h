#pragma once

#include "export/db_grid_export.h"

#include <string>
#include <string_view>

class OutputBuffer;

// Where the CSV text goes.
enum class TExportDestination { edFile = 0, edClipboard = 1 };

// The cell separator of the CSV text.
enum class TExportSeparator { esTab = 0, esSemiColon = 1, esComma = 2, esSpace = 3, esPipe = 4 };

// The separator of each TExportSeparator: tab, ";", ",", " ", "|".
std::string separatorFor(TExportSeparator separator);

// True when a value must be quoted to read back as one cell (RFC 4180): it
// holds the separator, a double quote, a CR or an LF.
bool csvValueNeedsQuotes(std::string_view value, std::string_view separator);

// Writes the grid as delimited text, to a file or to the clipboard.
//
// Text format (S the separator, every line ending in CR LF, the last too;
// bytes as the table holds them, no byte-order mark):
//   title line   (showColumnName)  Title1 S Title2 S ... S      titles never quoted
//   one line per row               Value1 S Value2 S ... S
// Every visible column gives one cell followed by S, also an empty one (a
// null value, or a column that cannot be exported). A value that contains S,
// a double quote, a CR or an LF is written as a double quote, the value with
// each double quote doubled, and a double quote, as RFC 4180 does, so every
// CSV reader gets the record back; any other value is written unchanged
// (leading and trailing blanks included). Invisible columns give nothing. The
// clipboard receives the same text as the file.
//
// Default: file, tab separator, title line shown, caption
// "Exporting to CSV/Text...".
class TDBGridCSVExport : public TCustomDBGridExport {
public:
    explicit TDBGridCSVExport(TComponent* owner = nullptr);

    TExportDestination destination() const { return m_destination; }
    // Also sets the caption: "Exporting to CSV/Text..." for a file,
    // "Exporting to Clipboard..." for the clipboard.
    void setDestination(TExportDestination destination);
    TExportSeparator exportSeparator() const { return m_exportSeparator; }
    // Also sets separatorText() to separatorFor(separator).
    void setExportSeparator(TExportSeparator separator);
    const std::string& separatorText() const { return m_separatorText; }
    bool showColumnName() const { return m_showColumnName; }
    void setShowColumnName(bool show) { m_showColumnName = show; }

protected:
    bool generateOutput() override;
    // A file: the base commits it. The clipboard: the text replaces its
    // contents (EExportDBGridException "Cannot open clipboard" when no
    // clipboard is installed); no file is touched.
    void saveOutput() override;
    void closeOutput() override {}

private:
    void writeTitleLine(OutputBuffer& out) const;
    // One row's line; a cell that cannot be read makes `result` false.
    void writeRow(OutputBuffer& out, std::string& cell, bool& result);
    void appendValue(OutputBuffer& out, const std::string& value) const;

    TExportDestination m_destination = TExportDestination::edFile;
    TExportSeparator m_exportSeparator = TExportSeparator::esTab;
    std::string m_separatorText;
    bool m_showColumnName = true;
    // The text of the last run for the clipboard.
    std::string m_clipboardText;
};
