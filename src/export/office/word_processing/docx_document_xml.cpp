/*
 * Produces the body XML of a WordDocument in chunks. Each next() call appends at least minBytes
 * and resumes from the block and table row where it stopped, so a large document can be streamed.
 * Every table starts with a title row. Where the per-table paging state reports a break, the table
 * is closed, a tiny page-break paragraph is written and the table reopens with its title row.
 * whole() collects all of it. size() runs the same walk but counts the data rows instead of
 * writing them, which requires dataRowLength() and appendDataRow() to agree byte for byte.
 */
#include "export/office/word_processing/docx_document_xml.h"

#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_document_look.h"
#include "export/office/word_processing/word_table_layout.h"
#include "export/output/text_encoder.h"

#include <charconv>
#include <cstring>

namespace {

// Cell and paragraph text: UTF-8 with & < > escaped; control bytes are
// dropped (TAB, CR and LF are handled by the caller).
const TextEncoder& kCellText = TextEncoder::of(TextTarget::OfficeXmlText);

// 24 characters fit any long long with its sign, so to_chars cannot run out of room.
void appendInt(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Six uppercase hex digits, high nibble first: 0x1F3864 gives "1F3864".
void appendHex6(std::string& out, std::uint32_t rgb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 20; shift >= 0; shift -= 4)
        out.push_back(kDigits[(rgb >> shift) & 0xF]);
}

bool hasControlByte(std::string_view text) {
    for (const char c : text) {
        // Every byte below 0x20 counts, TAB included, and sends the text down the slow path; bytes
        // from 0x80 up do not count because of the unsigned cast.
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The runs of one paragraph's text (no CR or LF in it): one <w:r> with the
// run properties, TAB as <w:tab/>.
void appendRun(std::string& out, std::string_view text, std::string_view runProperties) {
    out += "<w:r>";
    out += runProperties;
    std::size_t start = 0;
    // Example: "a\tb" gives <w:t>a</w:t><w:tab/><w:t>b</w:t> in one run; a leading tab writes no
    // empty <w:t>.
    while (start <= text.size()) {
        const std::size_t tab = text.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
        if (end > start) {
            const std::string_view piece = text.substr(start, end - start);
            // xml:space="preserve" is written when a piece starts or ends with a blank, so that
            // the blank is kept.
            if (isBlank(piece.front()) || isBlank(piece.back()))
                out += "<w:t xml:space=\"preserve\">";
            else
                out += "<w:t>";
            kCellText.append(out, piece);
            out += "</w:t>";
        }
        if (tab == std::string_view::npos)
            break;
        out += "<w:tab/>";
        start = tab + 1;
    }
    out += "</w:r>";
}

// The paragraphs of a text: CR, LF or CR LF separates them; an empty text is
// one empty paragraph.
void appendParagraphs(std::string& out, std::string_view text, std::string_view runProperties) {
    if (text.empty()) {
        out += "<w:p/>";
        return;
    }
    // Without control bytes there is no CR, LF or TAB, so the text is one run; this gives the same
    // bytes as the general path would.
    if (!hasControlByte(text)) {
        // The common case: one paragraph of one run of text.
        out += "<w:p><w:r>";
        out += runProperties;
        out += text.front() == ' ' || text.back() == ' ' ? "<w:t xml:space=\"preserve\">" : "<w:t>";
        kCellText.append(out, text);
        out += "</w:t></w:r></w:p>";
        return;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t mark = text.find_first_of("\r\n", start);
        const std::size_t end = mark == std::string_view::npos ? text.size() : mark;
        // Consecutive marks give empty paragraphs: "a\n\nb" yields a, then an empty <w:p/>, then
        // b. A trailing mark adds a final empty paragraph.
        if (end == start) {
            out += "<w:p/>";
        } else {
            out += "<w:p>";
            appendRun(out, text.substr(start, end - start), runProperties);
            out += "</w:p>";
        }
        if (mark == std::string_view::npos)
            break;
        start = mark + 1;
        if (text[mark] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
}

// Between the tables of two pages: a line of 1 pt holding a page break
// (readers join two tables with nothing between them into one).
constexpr std::string_view kPageBreakParagraph =
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/>"
    "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr>"
    "<w:r><w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr><w:br "
    "w:type=\"page\"/></w:r></w:p>";

void appendBorder(std::string& out, const char* side, const WordBorder& border) {
    out += "<w:";
    out += side;
    out += border.line == WordBorderLine::Double ? " w:val=\"double\" w:sz=\""
                                                 : " w:val=\"single\" w:sz=\"";
    appendInt(out, border.eighths);
    out += "\" w:space=\"0\" w:color=\"000000\"/>";
}

} // namespace

DocxDocumentXml::DocxDocumentXml(const WordDocument& document)
    : m_document(document)
    , m_layout(wordDocumentLayout(document)) {}

bool DocxDocumentXml::next(std::string& out, std::size_t minBytes) {
    if (m_finished)
        return false;
    // The goal is measured from out's current size, so a caller may keep or clear out between
    // calls.
    const std::size_t goal = out.size() + minBytes;
    if (!m_started) {
        appendHeader(out);
        m_started = true;
    }
    const auto& blocks = m_document.blocks();
    while (out.size() < goal) {
        // After the last block, the section properties close the body, and every later call
        // returns false.
        if (m_block == blocks.size()) {
            appendSection(out);
            m_finished = true;
            break;
        }
        const WordDocument::Block& block = blocks[m_block];
        if (block.kind == WordDocument::Block::Kind::Paragraph) {
            appendParagraph(out, m_document.paragraph(block.index));
            ++m_block;
            continue;
        }
        const WordTable& table = m_document.table(block.index);
        // m_row 0 marks a table not yet started. Row 1 is the title and is written with the table
        // start, so the data rows begin at row 2.
        if (m_row == 0) {
            appendTableStart(out, table, block.index);
            appendTitleRow(out, table);
            const WordTableLayout& layout = m_layout.tables.at(block.index);
            // The paging state is built per table from its column widths, the font size in half
            // points, the page's text height and the space already used above the table.
            m_pages.emplace(table, layout.widths, wordFontHalfPoints(m_document.fontSize()),
                            m_layout.page.textHeight(), layout.usedAbove);
            m_row = 2;
        } else if (m_row <= table.rowCount()) {
            table.rowTexts(m_row, m_texts);
            // When breaksBefore() reports a break for this row, the current table is closed and a
            // new one is opened after a page break, with the title row repeated.
            if (m_pages->breaksBefore(m_texts)) {
                // The next page's table, after a page break.
                out += "</w:tbl>";
                out += kPageBreakParagraph;
                appendTableStart(out, table, block.index);
                appendTitleRow(out, table);
            }
            // In counting mode only the row's length is added, so out never holds the data rows.
            if (m_countRows)
                m_countedBytes += dataRowLength();
            else
                appendDataRow(out);
            ++m_row;
        } else {
            // After the last data row the table is closed, and m_row goes back to 0 for the next
            // table block.
            out += "</w:tbl>";
            m_row = 0;
            ++m_block;
        }
    }
    return true;
}

std::string DocxDocumentXml::whole(const WordDocument& document) {
    DocxDocumentXml xml(document);
    std::string out;
    // Chunks of 1 MiB; the loop body is empty because next() appends straight into out.
    while (xml.next(out, std::size_t(1) << 20)) {
    }
    return out;
}

std::uint64_t DocxDocumentXml::size(const WordDocument& document) {
    // The data rows are counted rather than written: the same bytes (the
    // tests compare size() with whole()) at a fraction of the work.
    DocxDocumentXml xml(document);
    xml.m_countRows = true;
    std::string piece;
    std::uint64_t total = 0;
    while (xml.next(piece, std::size_t(1) << 18)) {
        total += piece.size();
        piece.clear();
    }
    // The counted row bytes are added to the bytes actually produced: header, paragraphs, table
    // starts, title rows, closing tags and the section.
    return total + xml.m_countedBytes;
}

void DocxDocumentXml::appendHeader(std::string& out) const {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document"
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
           " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<w:body>";
}

void DocxDocumentXml::appendParagraph(std::string& out, std::string_view text) const {
    appendParagraphs(out, text, {});
}

// Also points m_widths at this table's widths, which appendTitleRow() reads, so a table's start
// must be written before its title row.
void DocxDocumentXml::appendTableStart(std::string& out, const WordTable& table,
                                       std::size_t index) {
    const WordTableLook& look = wordTableLook(table.format());
    const WordTableLayout& layout = m_layout.tables.at(index);
    m_widths = &layout.widths;
    long long tableWidth = 0;
    for (const int width : layout.widths)
        tableWidth += width;

    out += "<w:tbl><w:tblPr><w:tblW w:w=\"";
    appendInt(out, tableWidth);
    out += "\" w:type=\"dxa\"/>";
    if (layout.indent != 0) {
        out += "<w:tblInd w:w=\"";
        appendInt(out, layout.indent);
        out += "\" w:type=\"dxa\"/>";
    }
    out += "<w:tblBorders>";
    appendBorder(out, "top", look.outer);
    appendBorder(out, "left", look.outer);
    appendBorder(out, "bottom", look.outer);
    appendBorder(out, "right", look.outer);
    appendBorder(out, "insideH", look.inner);
    appendBorder(out, "insideV", look.inner);
    out += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
           "<w:tblCellMar><w:left w:w=\"";
    appendInt(out, kWordCellPadding);
    out += "\" w:type=\"dxa\"/><w:right w:w=\"";
    appendInt(out, kWordCellPadding);
    out += "\" w:type=\"dxa\"/></w:tblCellMar><w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>";
    for (const int width : layout.widths) {
        out += "<w:gridCol w:w=\"";
        appendInt(out, width);
        out += "\"/>";
    }
    out += "</w:tblGrid>";
}

void DocxDocumentXml::appendTitleRow(std::string& out, const WordTable& table) const {
    const WordTableLook& look = wordTableLook(table.format());
    std::string runProperties;
    // A title colour of 0x000000 writes no colour element; with neither bold nor a colour, the run
    // has no rPr at all.
    if (look.titleBold || look.titleColor != 0) {
        runProperties = "<w:rPr>";
        if (look.titleBold)
            runProperties += "<w:b/><w:bCs/>";
        if (look.titleColor != 0) {
            runProperties += "<w:color w:val=\"";
            appendHex6(runProperties, look.titleColor);
            runProperties += "\"/>";
        }
        runProperties += "</w:rPr>";
    }
    out += "<w:tr><w:trPr><w:tblHeader/></w:trPr>";
    for (int column = 1; column <= table.columnCount(); ++column) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"";
        appendInt(out, (*m_widths)[std::size_t(column - 1)]);
        out += "\" w:type=\"dxa\"/>";
        // A bottom border of its own under the title is written only when data rows follow and it
        // differs from the inner border.
        if (table.rowCount() > 1 && !(look.underTitle == look.inner)) {
            out += "<w:tcBorders>";
            appendBorder(out, "bottom", look.underTitle);
            out += "</w:tcBorders>";
        }
        if (look.titleShaded) {
            out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
            appendHex6(out, look.titleShade);
            out += "\"/>";
        }
        out += "</w:tcPr>";
        appendParagraphs(out, table.cellText(1, column), runProperties);
        out += "</w:tc>";
    }
    out += "</w:tr>";
}

// A data row's cells: the common case (no control byte) written straight
// into the room reserved for it, byte for byte what appendParagraphs() gives
// (see dataRowLength(), which counts them); the rest through
// appendParagraphs().
namespace {

constexpr std::string_view kRowStart = "<w:tr>";
constexpr std::string_view kRowEnd = "</w:tr>";
constexpr std::string_view kEmptyCell = "<w:tc><w:p/></w:tc>";
constexpr std::string_view kCellStart = "<w:tc>";
constexpr std::string_view kCellEnd = "</w:tc>";
constexpr std::string_view kTextStart = "<w:tc><w:p><w:r><w:t>";
constexpr std::string_view kTextStartPreserve = "<w:tc><w:p><w:r><w:t xml:space=\"preserve\">";
constexpr std::string_view kTextEnd = "</w:t></w:r></w:p></w:tc>";

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

bool preservesBlanks(std::string_view text) {
    return text.front() == ' ' || text.back() == ' ';
}

} // namespace

void DocxDocumentXml::appendDataRow(std::string& out) {
    // The room is an upper bound: each cell is sized for the longer preserve opening plus its text
    // at the encoder's maximum growth, which is also more than an empty cell needs.
    std::size_t room = kRowStart.size() + kRowEnd.size();
    for (const std::string_view text : m_texts)
        room += kTextStartPreserve.size() + kTextEnd.size() + kCellText.maxGrowth() * text.size();
    std::size_t at = out.size();
    // out is enlarged up front, written through a raw pointer, and trimmed at the end to the bytes
    // actually used.
    out.resize(at + room);
    char* p = out.data() + at;
    p = put(p, kRowStart);
    for (const std::string_view text : m_texts) {
        if (text.empty()) {
            p = put(p, kEmptyCell);
        } else if (!hasControlByte(text)) {
            p = put(p, preservesBlanks(text) ? kTextStartPreserve : kTextStart);
            p = kCellText.put(p, text);
            p = put(p, kTextEnd);
        } else {
            // Paragraphs, tabs or dropped bytes: the long way, through a
            // buffer of its own (out's room stays reserved).
            m_cell.clear();
            m_cell += kCellStart;
            appendParagraphs(m_cell, text, {});
            m_cell += kCellEnd;
            // The room left stays for the cells after it.
            at = std::size_t(p - out.data());
            out.resize(out.size() + m_cell.size());
            p = put(out.data() + at, m_cell);
        }
    }
    p = put(p, kRowEnd);
    out.resize(std::size_t(p - out.data()));
}

// Must match appendDataRow() case for case, since size() adds this length in place of the written
// row; the control-byte case still formats the cell into m_cell in order to measure it.
std::uint64_t DocxDocumentXml::dataRowLength() {
    std::uint64_t length = kRowStart.size() + kRowEnd.size();
    for (const std::string_view text : m_texts) {
        if (text.empty()) {
            length += kEmptyCell.size();
        } else if (!hasControlByte(text)) {
            length += (preservesBlanks(text) ? kTextStartPreserve : kTextStart).size() +
                      kCellText.encodedSize(text) + kTextEnd.size();
        } else {
            m_cell.clear();
            appendParagraphs(m_cell, text, {});
            length += kCellStart.size() + m_cell.size() + kCellEnd.size();
        }
    }
    return length;
}

void DocxDocumentXml::appendSection(std::string& out) const {
    const WordPageGeometry& page = m_layout.page;
    out += "<w:sectPr><w:pgSz w:w=\"";
    appendInt(out, page.width);
    out += "\" w:h=\"";
    appendInt(out, page.height);
    // The landscape attribute is added only when the page is landscape; width and height already
    // come swapped from the geometry.
    out += page.landscape ? "\" w:orient=\"landscape\"/>" : "\"/>";
    // All four margins use page.margin.
    out += "<w:pgMar w:top=\"";
    appendInt(out, page.margin);
    out += "\" w:right=\"";
    appendInt(out, page.margin);
    out += "\" w:bottom=\"";
    appendInt(out, page.margin);
    out += "\" w:left=\"";
    appendInt(out, page.margin);
    out += "\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>"
           "</w:body></w:document>";
}
