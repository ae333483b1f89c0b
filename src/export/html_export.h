#pragma once

#include "export/db_grid_export.h"

#include <string>
#include <vector>

class OutputBuffer;

// Writes the grid as one HTML page.
//
// Page layout (every line ends in CR LF, the last too; bytes as the table
// holds them, no byte-order mark, no document type, no character set):
//   the header lines, joined, each followed by CR LF, with every "<#TITLE>"
//   replaced by docTitle() and then every "#STYLE" by the style text (both
//   ignoring letter case), then CR LF
//   <table width="90%" border="1" cellspacing="0" cellpadding="0">
//   <tr><th ...>...</th>...</tr>                      (includeColumnHeader)
//   <tr><td class="columnI">VALUE</td>...</tr>        one per row
//   </table>
//   the footer lines
// For each visible column, I its grid index (invisible columns counted):
//   style line  .ColumnI {FONT-FAMILY: F; FONT-SIZE: Spt; CSS TEXT-ALIGN: A;
//               COLOR: #C; BACKGROUND: #B;} CR LF  (one line; font, alignment,
//               font colour and colour of the column)
//   title cell  <th bgcolor="#T" align="A">FONTTAG</th> (the title colour, the
//               column's alignment, fontTag of the title font and caption)
//   row cell    VALUE is the value with & < > " as entities, or &nbsp; for a
//               null or empty value and for a column that cannot be exported
// Titles, docTitle(), the templates and font names are inserted as they are.
class TDBGridHTMLExport : public TCustomDBGridExport {
public:
    explicit TDBGridHTMLExport(TComponent* owner = nullptr);

    bool includeColumnHeader() const { return m_includeColumnHeader; }
    void setIncludeColumnHeader(bool include) { m_includeColumnHeader = include; }
    // The templates; the caller may edit them in place.
    std::vector<std::string>& header() { return m_header; }
    const std::vector<std::string>& header() const { return m_header; }
    void setHeader(const std::vector<std::string>& lines) { m_header = lines; }
    std::vector<std::string>& footer() { return m_footer; }
    const std::vector<std::string>& footer() const { return m_footer; }
    void setFooter(const std::vector<std::string>& lines) { m_footer = lines; }
    const std::string& docTitle() const { return m_docTitle; }
    void setDocTitle(const std::string& title) { m_docTitle = title; }

protected:
    bool generateOutput() override;
    void closeOutput() override {}

private:
    // The style line of column table entry `index`.
    std::string styleLine(int index) const;
    // The <th> cell of a column.
    std::string titleCell(const TRecordColumn& entry) const;
    // The header template with its markers replaced.
    std::string headText(const std::string& styleText) const;
    // One row's <tr> line; a cell that cannot be read makes `result` false.
    void writeRow(OutputBuffer& out, std::string& cell, bool& result);

    bool m_includeColumnHeader = true;
    std::vector<std::string> m_header;
    std::vector<std::string> m_footer;
    std::string m_docTitle;
    // Per column table entry: "<td class=\"columnI\">", built by each run.
    std::vector<std::string> m_cellStart;
};
