/*
 * Builds the copy command's clipboard payload for chosen rows. The plain text comes from running
 * the CSV exporter to its clipboard destination while a capturing clipboard is installed. The HTML
 * comes from reading the same rows straight out of the CSV table by row index. The capture swaps
 * itself in through setClipboard() and puts the previous clipboard back when it goes out of scope,
 * so the installed clipboard is not written. plainText() turns each stored value into the text the
 * exporter writes.
 */
#include "export/copied_rows.h"

#include "db/float_format.h"
#include "db/format_settings.h"
#include "export/clipboard.h"
#include "export/csv_export.h"
#include "export/output/text_encoder.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"

#include <stdexcept>
#include <type_traits>

namespace {

// Takes the exporter's clipboard text for itself while it is installed.
class CapturingClipboard : public Clipboard {
public:
    // The constructor installs the capture and keeps the clipboard that was in place; the
    // destructor restores it, also when the export throws. Copying is deleted so that the restore
    // happens exactly once.
    CapturingClipboard()
        : m_previous(setClipboard(this)) {}
    ~CapturingClipboard() override { setClipboard(m_previous); }
    CapturingClipboard(const CapturingClipboard&) = delete;
    CapturingClipboard& operator=(const CapturingClipboard&) = delete;

    void setAsText(const std::string& text) override { m_text = text; }
    std::string& text() { return m_text; }

private:
    Clipboard* m_previous;
    std::string m_text;
};

// The value as the exporter writes it: a string as stored, an integer in
// decimal, a float in the general format with the locale's separator.
std::string plainText(const std::optional<FieldValue>& value) {
    // A null value gives an empty cell.
    if (!value)
        return {};
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, double>)
                return formatFloatGeneral(v, formatSettings().decimalSeparator);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else
                return std::to_string(v);
        },
        *value);
}

} // namespace

std::string htmlTableOfRows(const TDBGrid& grid, const TCustomCsvDataSet& table,
                            const std::vector<int>& rows) {
    std::vector<const TColumn*> columns;
    // Only visible columns, in grid order, as in the exporter's text.
    for (int i = 0; i < grid.columnCount(); ++i) {
        if (grid.column(i).visible())
            columns.push_back(&grid.column(i));
    }
    // The Windows-1252 bytes as HTML text: UTF-8 with & < > " escaped.
    const TextEncoder& escaped = TextEncoder::of(TextTarget::HtmlUtf8);
    std::string html = "<table>\n<tr>";
    // The size is an estimate of 24 bytes per cell plus 256; it only saves reallocations.
    html.reserve(rows.size() * columns.size() * 24 + 256);
    for (const TColumn* column : columns) {
        html += "<th>";
        escaped.append(html, column->titleCaption());
        html += "</th>";
    }
    html += "</tr>\n";
    for (const int row : rows) {
        // Indexes outside the table are skipped without error, so a stale selection gives fewer
        // rows.
        if (row < 0 || row >= table.rowCount())
            continue;
        html += "<tr>";
        for (const TColumn* column : columns) {
            html += "<td>";
            // A column without a field gives an empty cell.
            if (const TField* field = column->field()) {
                try {
                    escaped.append(html, plainText(table.fieldValueAt(row, *field)));
                } catch (const std::exception&) {
                    // A value that cannot be read stays an empty cell, as in the text.
                }
            }
            html += "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
    return html;
}

CopiedRows copyRows(TDBGrid& grid, const std::vector<int>& rows) {
    CopiedRows copied;
    {
        // The inner scope ends before the HTML is built, so the previous clipboard is back as soon
        // as the text has been taken.
        CapturingClipboard capture;
        TDBGridCSVExport exporter;
        exporter.setGrid(&grid);
        exporter.setDestination(TExportDestination::edClipboard);
        exporter.setExportSeparator(TExportSeparator::esTab);
        exporter.setShowColumnName(true);
        exporter.setRowSelection(rows);
        // A run that returns false or recorded any error fails the whole copy, with the last
        // recorded message or "Copy failed".
        if (!exporter.run() || exporter.hadError())
            throw std::runtime_error(exporter.lastExceptionMessage().empty()
                                         ? std::string("Copy failed")
                                         : exporter.lastExceptionMessage());
        copied.text = std::move(capture.text());
    }
    // HTML is produced only when the grid's data set is a TCustomCsvDataSet; otherwise html stays
    // empty.
    if (const auto* table = dynamic_cast<const TCustomCsvDataSet*>(grid.dataSet()))
        copied.html = htmlTableOfRows(grid, *table, rows);
    return copied;
}
