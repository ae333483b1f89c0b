/*
 * Writes the grid as delimited text. generateOutput() picks a sink, either an export file or
 * m_clipboardText, then writes the optional title line and one line per row from the base class's
 * row walk through an OutputBuffer. saveOutput() then commits the file or hands the collected text
 * to the installed clipboard. The separator text is fixed by setExportSeparator(), and
 * appendValue() quotes a value only when csvValueNeedsQuotes() requires it.
 */
#include "export/csv_export.h"

#include "export/clipboard.h"
#include "export/export_error.h"
#include "export/output/output_buffer.h"

#include <optional>

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kQuote = '"';
} // namespace

bool csvValueNeedsQuotes(std::string_view value, std::string_view separator) {
    // A separator of one byte (every TExportSeparator) is looked for together
    // with the quote and the line-break bytes in one pass.
    if (separator.size() == 1) {
        // Example with ';': that byte, the double quote, CR and LF are searched together, so "a;b"
        // and "x" LF "y" need quotes and "a,b" does not.
        const char special[] = {separator[0], kQuote, '\r', '\n'};
        return value.find_first_of(std::string_view(special, sizeof special)) !=
               std::string_view::npos;
    }
    // An empty separator matches nothing, so then only quotes and line breaks force quoting.
    return (!separator.empty() && value.find(separator) != std::string_view::npos) ||
           value.find_first_of("\"\r\n") != std::string_view::npos;
}

std::string separatorFor(TExportSeparator separator) {
    switch (separator) {
    case TExportSeparator::esTab:
        return "\t";
    case TExportSeparator::esSemiColon:
        return ";";
    case TExportSeparator::esComma:
        return ",";
    case TExportSeparator::esSpace:
        return " ";
    case TExportSeparator::esPipe:
        return "|";
    }
    // A value outside the enum falls back to tab.
    return "\t";
}

TDBGridCSVExport::TDBGridCSVExport(TComponent* owner)
    : TCustomDBGridExport(owner) {
    // Fills m_separatorText, which starts empty.
    setExportSeparator(TExportSeparator::esTab);
    setCaption("Exporting to CSV/Text...");
}

void TDBGridCSVExport::setDestination(TExportDestination destination) {
    m_destination = destination;
    setCaption(destination == TExportDestination::edFile ? "Exporting to CSV/Text..."
                                                         : "Exporting to Clipboard...");
}

void TDBGridCSVExport::setExportSeparator(TExportSeparator separator) {
    m_exportSeparator = separator;
    m_separatorText = separatorFor(separator);
}

bool TDBGridCSVExport::generateOutput() {
    bool result = true;
    // Cleared on every run, so the clipboard never gets text left from an earlier run.
    m_clipboardText.clear();
    std::optional<StringOutputSink> clipboardSink;
    OutputSink* sink = nullptr;
    if (m_destination == TExportDestination::edFile) {
        sink = &openOutputFile();
    } else {
        clipboardSink.emplace(m_clipboardText);
        sink = &*clipboardSink;
    }
    OutputBuffer out(*sink);
    try {
        if (m_showColumnName)
            writeTitleLine(out);
        std::string cell;
        walkRows([&] { writeRow(out, cell, result); }, [] {});
    } catch (...) {
        // A silent error keeps what was already written. A non-silent error leaves through
        // handleExportError() before flush() is reached.
        handleExportError();
    }
    // Pushes the buffered text to the sink, so a silent failure still saves the partial text if
    // result stayed true.
    out.flush();
    return result;
}

void TDBGridCSVExport::writeTitleLine(OutputBuffer& out) const {
    for (const TRecordColumn& entry : columnTable()) {
        if (!entry.isVisible)
            continue;
        // Titles are written unquoted, each followed by the separator.
        out.append(entry.titleCaption);
        out.append(m_separatorText);
    }
    out.append(kLineEnd);
}

void TDBGridCSVExport::writeRow(OutputBuffer& out, std::string& cell, bool& result) {
    for (const TRecordColumn& entry : columnTable()) {
        if (!entry.isVisible)
            continue;
        if (entry.canExport) {
            try {
                if (readCellText(entry, cell))
                    appendValue(out, cell);
            } catch (...) {
                result = false;
                handleExportError();
            }
        }
        // The separator follows every visible cell, empty or not, so a line with three visible
        // columns ends in its third separator.
        out.append(m_separatorText);
    }
    out.append(kLineEnd);
}

void TDBGridCSVExport::appendValue(OutputBuffer& out, const std::string& value) const {
    if (!csvValueNeedsQuotes(value, m_separatorText)) {
        out.append(value);
        return;
    }
    out.append(kQuote);
    std::string_view rest = value;
    // Example: a"b becomes "a""b". The text up to and including each quote is written, then one
    // more quote, and then the rest after the last quote.
    for (std::size_t quote = rest.find(kQuote); quote != std::string_view::npos;
         quote = rest.find(kQuote)) {
        out.append(rest.substr(0, quote + 1));
        out.append(kQuote);
        rest.remove_prefix(quote + 1);
    }
    out.append(rest);
    out.append(kQuote);
}

void TDBGridCSVExport::saveOutput() {
    if (m_destination == TExportDestination::edFile) {
        TCustomDBGridExport::saveOutput();
        return;
    }
    // Checked only at save time, so the whole text is built even when no clipboard is installed.
    Clipboard* target = clipboard();
    if (!target)
        throw EExportDBGridException("Cannot open clipboard");
    target->setAsText(m_clipboardText);
}
