#include "export/csv_export.h"

#include "export/clipboard.h"
#include "export/export_error.h"
#include "export/output/output_buffer.h"

#include <optional>

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kQuote = '"';
} // namespace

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
    return "\t";
}

TDBGridCSVExport::TDBGridCSVExport(TComponent* owner)
    : TCustomDBGridExport(owner) {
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
        handleExportError();
    }
    out.flush();
    return result;
}

void TDBGridCSVExport::writeTitleLine(OutputBuffer& out) const {
    for (const TRecordColumn& entry : columnTable()) {
        if (!entry.isVisible)
            continue;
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
        out.append(m_separatorText);
    }
    out.append(kLineEnd);
}

void TDBGridCSVExport::appendValue(OutputBuffer& out, const std::string& value) const {
    if (m_separatorText.empty() || value.find(m_separatorText) == std::string::npos) {
        out.append(value);
        return;
    }
    out.append(kQuote);
    for (char c : value) {
        if (c == kQuote)
            out.append(kQuote);
        out.append(c);
    }
    out.append(kQuote);
}

void TDBGridCSVExport::saveOutput() {
    if (m_destination == TExportDestination::edFile) {
        TCustomDBGridExport::saveOutput();
        return;
    }
    Clipboard* target = clipboard();
    if (!target)
        throw EExportDBGridException("Cannot open clipboard");
    target->setAsText(m_clipboardText);
}
