/*
 * Writes the grid as an HTML page in one pass through the run's output file. generateOutput()
 * first builds the style text and the title row from the visible columns, then writes the head,
 * the table start and the titles, and hands writeRow() and the closing lines to walkRows().
 * m_cellStart is rebuilt each run and indexed by grid column, so it must be filled before the walk
 * starts. A cell that cannot be read sets the result to false, so the base class saves nothing.
 */
#include "export/html_export.h"

#include "export/html_format.h"
#include "export/output/output_buffer.h"
#include "export/output/text_encoder.h"
#include "grid/db_grid.h"

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTitleMarker = "<#TITLE>";
constexpr std::string_view kStyleMarker = "#STYLE";
constexpr std::string_view kTableStart =
    "<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">";
constexpr std::string_view kEmptyCell = "&nbsp;";

void appendLine(OutputBuffer& out, std::string_view line) {
    out.append(line);
    out.append(kLineEnd);
}
} // namespace

TDBGridHTMLExport::TDBGridHTMLExport(TComponent* owner)
    : TCustomDBGridExport(owner)
    , m_header{"<html><head><title><#TITLE></title>", "<style type=text/css>", "#STYLE", "</style>",
               "</head><body>"}
    , m_footer{"</body></html>"}
    , m_docTitle("Grid to HTML Export") {
    setCaption("Exporting to HTML...");
}

std::string TDBGridHTMLExport::styleLine(int index) const {
    const TColumn& column = *columnTable()[static_cast<std::size_t>(index)].column;
    const TFont font = column.font();
    return ".Column" + std::to_string(index) + " {FONT-FAMILY: " + resolveFontName(font.name) +
           "; FONT-SIZE: " + std::to_string(font.size) + "pt; " + cssFontStyle(font) +
           " TEXT-ALIGN: " + alignmentName(column.alignment()) + "; COLOR: #" +
           colorToHex(font.color) + "; BACKGROUND: #" + colorToHex(column.color()) + ";}\r\n";
}

std::string TDBGridHTMLExport::titleCell(const TRecordColumn& entry) const {
    const TColumn& column = *entry.column;
    return "<th bgcolor=\"#" + colorToHex(column.titleColor()) + "\" align=\"" +
           alignmentName(column.alignment()) + "\">" +
           fontTag(column.titleFont(), entry.titleCaption) + "</th>";
}

std::string TDBGridHTMLExport::headText(const std::string& styleText) const {
    std::string head;
    for (const std::string& line : m_header) {
        head += line;
        head += kLineEnd;
    }
    // The title goes in first, so a "#STYLE" inside docTitle() is replaced by the style text as
    // well.
    head = replaceAllIgnoringCase(head, kTitleMarker, m_docTitle);
    return replaceAllIgnoringCase(head, kStyleMarker, styleText);
}

bool TDBGridHTMLExport::generateOutput() {
    bool result = true;
    OutputBuffer out(openOutputFile());
    try {
        std::string styleText;
        std::string titleRow = "<tr>";
        // Style lines and title cells come only from visible columns but keep the grid index, so
        // with column 1 hidden the style lines are .Column0 and .Column2.
        for (int i = 0; i < columnCount(); ++i) {
            const TRecordColumn& entry = columnTable()[static_cast<std::size_t>(i)];
            if (!entry.isVisible)
                continue;
            titleRow += titleCell(entry);
            styleText += styleLine(i);
        }
        titleRow += "</tr>";
        m_cellStart.clear();
        // Built for every entry, hidden ones too, so writeRow() can index it by grid column.
        for (int i = 0; i < columnCount(); ++i)
            m_cellStart.push_back("<td class=\"column" + std::to_string(i) + "\">");

        appendLine(out, headText(styleText));
        appendLine(out, kTableStart);
        if (m_includeColumnHeader)
            appendLine(out, titleRow);

        std::string cell;
        walkRows([&] { writeRow(out, cell, result); },
                 [&] {
                     appendLine(out, "</table>");
                     for (const std::string& footerLine : m_footer)
                         appendLine(out, footerLine);
                 });
    } catch (...) {
        // Silent mode records the error and falls through to the flush; otherwise
        // handleExportError() raises it again, the flush is skipped and the uncommitted file
        // leaves the target as it was.
        handleExportError();
    }
    // Pushes the buffered bytes into the file before saveOutput() commits it.
    out.flush();
    return result;
}

void TDBGridHTMLExport::writeRow(OutputBuffer& out, std::string& cell, bool& result) {
    const TextEncoder& html = TextEncoder::of(TextTarget::Html);
    out.append("<tr>");
    for (int i = 0; i < columnCount(); ++i) {
        const TRecordColumn& entry = columnTable()[static_cast<std::size_t>(i)];
        if (!entry.isVisible)
            continue;
        out.append(m_cellStart[static_cast<std::size_t>(i)]);
        bool written = false;
        if (entry.canExport) {
            try {
                if (readCellText(entry, cell) && !cell.empty()) {
                    html.append(out, cell);
                    written = true;
                }
            } catch (...) {
                // False keeps run() from saving; in silent mode the row goes on and this cell gets
                // &nbsp;.
                result = false;
                handleExportError();
            }
        }
        if (!written)
            out.append(kEmptyCell);
        out.append("</td>");
    }
    out.append("</tr>");
    out.append(kLineEnd);
}
