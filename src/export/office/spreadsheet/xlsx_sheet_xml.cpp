/*
 * Turns cells arriving in row order into the rows of an .xlsx worksheet's sheetData, streaming the
 * XML in pieces through a DeflatePipeline. add() opens a row element whenever the row changes,
 * writes texts inline, and tracks the extents that dimension() reports. finish() must follow the
 * last add(): it closes the open row, flushes, and keeps the pipeline's CRC and raw size before
 * releasing it. xlsxSheetHead and xlsxSheetTail build the XML around the rows; both take hasRows
 * and must agree on it.
 */
#include "export/office/spreadsheet/xlsx_sheet_xml.h"

#include "base/windows1252.h"
#include "export/office/spreadsheet/xlsx_text_escape.h"
#include "export/output/text_encoder.h"

#include <charconv>
#include <cstdio>

namespace {

// The generated XML goes to the pipeline in pieces of this size.
constexpr std::size_t kXmlFlushBytes = 256 << 10;

// White space that an XML reader would drop at the ends of <t> without
// xml:space="preserve" (CR is escaped before, VT and FF become _xHHHH_).
bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The width Excel stores for a column of `characters` characters of the
// default font (Calibri 11: 7 pixels a digit, 5 pixels of padding), in
// 1/256 of a character.
double storedColumnWidth(double characters) {
    constexpr double kDigitPixels = 7;
    constexpr double kPaddingPixels = 5;
    // Whole pixels first, then truncated to 1/256 of a digit width. For 10 characters, 70.5
    // becomes 70, plus 5 gives 75 pixels, then 75 / 7 * 256 = 2742.86 truncates to 2742, and 2742
    // / 256 = 10.7109375. For 0.5 characters, 6.5 becomes 6 pixels, giving 219 / 256.
    double pixels =
        characters < 1
            ? static_cast<double>(
                  static_cast<std::uint16_t>(characters * (kDigitPixels + kPaddingPixels) + 0.5))
            : static_cast<double>(static_cast<std::uint16_t>(characters * kDigitPixels + 0.5)) +
                  kPaddingPixels;
    return static_cast<std::uint16_t>(pixels / kDigitPixels * 256.0) / 256.0;
}

} // namespace

std::string xlsxColumnName(int column) {
    std::string name;
    while (column > 0) {
        // Bijective base 26 with no zero digit. For 28, (27 % 26) gives 'B' and 27 / 26 leaves 1,
        // which gives 'A', so the result is "AB". A column of 0 or less gives "".
        const int digit = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

XlsxSheetBody::XlsxSheetBody(std::string spoolDirectory, int workers)
    : m_deflated(std::move(spoolDirectory))
    , m_pipeline(std::make_unique<DeflatePipeline>(m_deflated, workers)) {
    // Room for one full piece plus the cell that crosses the threshold, since add() flushes only
    // after appending.
    m_xml.reserve(kXmlFlushBytes + 4096);
}

XlsxSheetBody::~XlsxSheetBody() = default;

void XlsxSheetBody::flushXml() {
    m_pipeline->write(m_xml);
    m_xml.clear();
}

void XlsxSheetBody::add(const SpreadsheetCellView& cell) {
    if (cell.kind == SpreadsheetCellKind::Null)
        return;
    char number[32];
    // m_lastRow 0 means no row is open yet. m_minRow is the first row seen, which is the smallest
    // only while rows arrive in ascending order.
    if (cell.row != m_lastRow) {
        if (m_lastRow > 0)
            m_xml += "</row>";
        else
            m_minRow = cell.row;
        m_xml += "<row r=\"";
        m_xml.append(number, std::to_chars(number, number + sizeof number, cell.row).ptr);
        m_xml += "\">";
        m_lastRow = cell.row;
        m_lastColumn = 0;
    }
    if (m_minColumn == 0 || cell.column < m_minColumn)
        m_minColumn = cell.column;
    if (cell.column > m_maxColumn)
        m_maxColumn = cell.column;
    m_xml += "<c";
    // The r attribute is left out when the cell directly follows the previous one. m_lastColumn is
    // reset to 0 on each new row, so a cell in column 1 needs none. Cells in columns 1, 2 and 5 of
    // row 3 get no r, no r, and r="E3".
    if (cell.column != m_lastColumn + 1) {
        m_xml += " r=\"";
        m_xml += xlsxColumnName(cell.column);
        m_xml.append(number, std::to_chars(number, number + sizeof number, cell.row).ptr);
        m_xml += '"';
    }
    m_lastColumn = cell.column;
    // The style index is written as a single digit, '0' + style, which holds while the sum stays
    // at most 9.
    const int style = (cell.row == kSpreadsheetTitleRow ? kXlsxBoldStyle : 0) +
                      (cell.kind == SpreadsheetCellKind::Double ? kXlsxNumberStyle : 0);
    if (style != 0) {
        m_xml += " s=\"";
        m_xml += static_cast<char>('0' + style);
        m_xml += '"';
    }
    switch (cell.kind) {
    case SpreadsheetCellKind::Integer:
        m_xml += "><v>";
        m_xml.append(number, std::to_chars(number, number + sizeof number, cell.integer).ptr);
        m_xml += "</v></c>";
        break;
    case SpreadsheetCellKind::Double:
        m_xml += "><v>";
        m_xml.append(number, std::to_chars(number, number + sizeof number, cell.number).ptr);
        m_xml += "</v></c>";
        break;
    case SpreadsheetCellKind::String:
        appendText(cell.text);
        break;
    case SpreadsheetCellKind::Null:
        break;
    }
    // Checked after the cell, so a piece may exceed kXmlFlushBytes by one cell.
    if (m_xml.size() >= kXmlFlushBytes)
        flushXml();
}

// True when the Windows-1252 text is printable ASCII that needs no escape
// of either kind: it is written as it is (most texts of a price list).
static bool isPlainText(std::string_view cp1252) {
    for (const char ch : cp1252) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '_')
            return false;
    }
    return true;
}

void XlsxSheetBody::appendText(std::string_view cp1252) {
    if (isPlainText(cp1252)) {
        // Control bytes were excluded above, so a space is the only white space that can end a
        // plain text.
        m_xml += !cp1252.empty() && (cp1252.front() == ' ' || cp1252.back() == ' ')
                     ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                     : " t=\"inlineStr\"><is><t>";
        m_xml += cp1252;
        m_xml += "</t></is></c>";
        return;
    }
    m_utf8.clear();
    windows1252::toUtf8(cp1252, m_utf8);
    escapeXlsxText(m_utf8);
    const std::string_view text = m_utf8;
    m_xml += " t=\"inlineStr\"><is><t";
    // Checked on the escaped UTF-8, after CR has already become an entity.
    if (!text.empty() && (isXmlSpace(text.front()) || isXmlSpace(text.back())))
        m_xml += " xml:space=\"preserve\"";
    m_xml += '>';
    TextEncoder::of(TextTarget::SpreadsheetTextFromUtf8).append(m_xml, text);
    m_xml += "</t></is></c>";
}

void XlsxSheetBody::finish() {
    if (m_lastRow > 0)
        m_xml += "</row>";
    flushXml();
    // CRC and size are read before the reset destroys the pipeline.
    m_pipeline->finish(false);
    m_deflated.crc = m_pipeline->crc();
    m_deflated.rawSize = m_pipeline->rawSize();
    m_pipeline.reset();
}

std::string XlsxSheetBody::dimension() const {
    // An empty sheet reports "A1".
    if (m_lastRow == 0)
        return "A1";
    const std::string first = xlsxColumnName(m_minColumn) + std::to_string(m_minRow);
    const std::string last = xlsxColumnName(m_maxColumn) + std::to_string(m_lastRow);
    // With columns 1 to 3 and rows 1 to 10 this gives "A1:C10"; a single cell gives "B3" rather
    // than "B3:B3". m_lastRow is the largest row only under row order.
    return first == last ? first : first + ":" + last;
}

std::string xlsxSheetHead(const SpreadsheetSheetLayout& layout, const std::string& dimension,
                          bool hasRows) {
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"" +
        dimension + "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"";
    // The title row stays in view: the rows below it scroll.
    head += hasRows ? "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\""
                      " state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\""
                      " sqref=\"A2\"/></sheetView>"
                    : "/>";
    head += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    bool colsOpen = false;
    for (std::size_t i = 0; i < layout.columnWidths.size(); ++i) {
        // Columns of width 0 or less keep the default width. Each col element covers exactly one
        // column, numbered from 1.
        if (layout.columnWidths[i] <= 0)
            continue;
        if (!colsOpen)
            head += "<cols>";
        colsOpen = true;
        char width[40];
        std::snprintf(width, sizeof width, "%.16g", storedColumnWidth(layout.columnWidths[i]));
        const std::string column = std::to_string(i + 1);
        head += "<col min=\"" + column + "\" max=\"" + column + "\" width=\"" + width +
                "\" customWidth=\"1\"/>";
    }
    if (colsOpen)
        head += "</cols>";
    // With no rows, sheetData is closed here, and the tail must then add no closing tag.
    head += hasRows ? "<sheetData>" : "<sheetData/>";
    return head;
}

std::string xlsxSheetTail(const SpreadsheetSheetLayout& layout, bool hasRows) {
    return std::string(hasRows ? "</sheetData>" : "") +
           "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\""
           " footer=\"0.3\"/><pageSetup orientation=\"" +
           (layout.orientation == SpreadsheetOrientation::Landscape ? "landscape" : "portrait") +
           "\"/></worksheet>";
}
