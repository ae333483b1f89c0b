#include "export/office/word_processing/rtf_writer.h"

#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_document_file.h"
#include "export/office/word_processing/word_document_look.h"
#include "export/office/word_processing/word_table_layout.h"
#include "export/output/text_encoder.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace {

// The colour table: index 0 is the reader's default ("auto"); the others are
// every colour a table look uses.
constexpr std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0xD9D9D9, 0xBFBFBF, 0x595959, 0x1F3864};

int colourIndex(std::uint32_t rgb) {
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
        if (kColours[i] == rgb)
            return int(i) + 1;
    }
    return 1; // unreachable for the looks of word_document_look.h: black
}

void appendInt(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Running text: TAB as \tab, CR, LF or CR LF as \par, the pieces between
// them through the text encoder.
void appendText(std::string& out, std::string_view text) {
    const TextEncoder& encoder = TextEncoder::of(TextTarget::RtfText);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\r' && c != '\n')
            continue;
        encoder.append(out, text.substr(start, i - start));
        if (c == '\t') {
            out += "\\tab ";
        } else {
            out += "\\par ";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        start = i + 1;
    }
    encoder.append(out, text.substr(start));
}

void appendBorder(std::string& out, const char* control, const WordBorder& border) {
    out += control;
    out += border.line == WordBorderLine::Double ? "\\brdrdb\\brdrw" : "\\brdrs\\brdrw";
    appendInt(out, border.twips());
}

// Writes one document: each function appends one element of the outline to
// the buffer, which is flushed to the stream as it fills.
class RtfWriter {
public:
    RtfWriter(const WordDocument& document, std::FILE* out, const std::string& fileName)
        : m_document(document)
        , m_layout(wordDocumentLayout(document))
        , m_out(out)
        , m_fileName(fileName) {
        m_plain = "\\plain\\f0\\fs";
        appendInt(m_plain, wordFontHalfPoints(document.fontSize()));
    }

    void write() {
        appendHeader();
        appendFontTable();
        appendColourTable();
        appendPageSetup();
        const auto& blocks = m_document.blocks();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].kind == WordDocument::Block::Kind::Table)
                appendTable(m_document.table(blocks[i].index), m_layout.tables.at(blocks[i].index));
            else
                appendParagraph(m_document.paragraph(blocks[i].index), i + 1 == blocks.size());
        }
        m_buffer += "}\r\n";
        flush();
        if (std::fflush(m_out) != 0 || std::ferror(m_out))
            fail(errno ? errno : EIO);
    }

private:
    static constexpr std::size_t kFlushBytes = 256 * 1024;

    void appendHeader() { m_buffer += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"; }

    void appendFontTable() {
        m_buffer += "{\\fonttbl{\\f0\\fnil\\fcharset0 ";
        TextEncoder::of(TextTarget::RtfFontName).append(m_buffer, m_document.fontName());
        m_buffer += ";}}\r\n";
    }

    void appendColourTable() {
        m_buffer += "{\\colortbl;";
        for (const std::uint32_t rgb : kColours) {
            m_buffer += "\\red";
            appendInt(m_buffer, (rgb >> 16) & 0xFF);
            m_buffer += "\\green";
            appendInt(m_buffer, (rgb >> 8) & 0xFF);
            m_buffer += "\\blue";
            appendInt(m_buffer, rgb & 0xFF);
            m_buffer += ";";
        }
        m_buffer += "}\r\n";
    }

    // Document and section page setup; readers take one or the other.
    void appendPageSetup() {
        const WordPageGeometry& page = m_layout.page;
        m_buffer += "\\paperw";
        appendInt(m_buffer, page.width);
        m_buffer += "\\paperh";
        appendInt(m_buffer, page.height);
        for (const char* margin : {"\\margl", "\\margr", "\\margt", "\\margb"}) {
            m_buffer += margin;
            appendInt(m_buffer, page.margin);
        }
        if (page.landscape)
            m_buffer += "\\landscape";
        m_buffer += "\r\n\\sectd";
        if (page.landscape)
            m_buffer += "\\lndscpsxn";
        m_buffer += "\\pgwsxn";
        appendInt(m_buffer, page.width);
        m_buffer += "\\pghsxn";
        appendInt(m_buffer, page.height);
        for (const char* margin : {"\\marglsxn", "\\margrsxn", "\\margtsxn", "\\margbsxn"}) {
            m_buffer += margin;
            appendInt(m_buffer, page.margin);
        }
        m_buffer += "\r\n";
    }

    // The last paragraph of the document has no paragraph mark of its own.
    void appendParagraph(std::string_view text, bool last) {
        m_buffer += "\\pard";
        m_buffer += m_plain;
        m_buffer += ' ';
        appendText(m_buffer, text);
        m_buffer += last ? "\r\n" : "\\par\r\n";
        flushIfFull();
    }

    // Each row definition is written only where it differs from the row
    // before: a row without \trowd takes the previous row's definition, so
    // a table has at most four (titles, first data row, middle rows, last
    // row) however many rows it holds. A table longer than a page is one
    // table a page (word_table_layout.h), each beginning with the title row,
    // with a page break between them.
    void appendTable(const WordTable& table, const WordTableLayout& layout) {
        const WordTableLook& look = wordTableLook(table.format());
        // The row definitions by position: [first][second][last].
        std::string definitions[2][2][2];
        const std::string* written = nullptr;
        const std::string title = titlePrefix(look);
        const auto appendRow = [&](bool first, bool second, bool last) {
            std::string& definition = definitions[first][second][last];
            if (definition.empty())
                definition = rowDefinition(look, layout, first, second, last);
            if (written != &definition && (written == nullptr || *written != definition)) {
                m_buffer += definition;
                written = &definition;
            }
            appendRowText(first ? title : std::string());
            flushIfFull();
        };
        WordPageBreaker pages(table, layout.widths, wordFontHalfPoints(m_document.fontSize()),
                              m_layout.page.textHeight(), layout.usedAbove);
        std::vector<std::string_view> titles;
        table.rowTexts(1, titles);
        m_texts = titles;
        bool pageStart = true; // the next data row is the first of its page's table
        for (int row = 1; row <= table.rowCount(); ++row) {
            // Texts of the row after this one: whether it begins a new page
            // decides this row's bottom border.
            const bool last = row == table.rowCount();
            bool nextBreaks = false;
            if (!last) {
                table.rowTexts(row + 1, m_next);
                nextBreaks = pages.breaksBefore(m_next);
            }
            appendRow(row == 1, row > 1 && pageStart, last || nextBreaks);
            pageStart = row == 1;
            if (nextBreaks) {
                m_buffer += "\\pard\\plain\\fs2\\sl-20\\slmult0 \\page\\par\r\n";
                m_texts = titles;
                appendRow(true, false, false);
                pageStart = true;
            }
            m_texts.swap(m_next);
        }
    }

    // \trowd ... \cellx: the row's cells with their borders and shading.
    static std::string rowDefinition(const WordTableLook& look, const WordTableLayout& layout,
                                     bool first, bool second, bool last) {
        const std::vector<int>& widths = layout.widths;
        std::string out = "\\trowd\\trgaph";
        appendInt(out, kWordCellPadding);
        out += "\\trleft";
        appendInt(out, layout.indent);
        if (first)
            out += "\\trhdr";
        const WordBorder& top = first ? look.outer : second ? look.underTitle : look.inner;
        const WordBorder& bottom = last ? look.outer : first ? look.underTitle : look.inner;
        int edge = layout.indent;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            appendBorder(out, "\\clbrdrt", top);
            appendBorder(out, "\\clbrdrl", c == 0 ? look.outer : look.inner);
            appendBorder(out, "\\clbrdrb", bottom);
            appendBorder(out, "\\clbrdrr", c + 1 == widths.size() ? look.outer : look.inner);
            if (first && look.titleShaded) {
                out += "\\clcbpat";
                appendInt(out, colourIndex(look.titleShade));
            }
            edge += widths[c];
            out += "\\cellx";
            appendInt(out, edge);
        }
        out += "\r\n";
        return out;
    }

    // Character formatting of the title row after \plain.
    static std::string titlePrefix(const WordTableLook& look) {
        std::string out;
        if (look.titleBold)
            out += "\\b";
        if (look.titleColor != 0) {
            out += "\\cf";
            appendInt(out, colourIndex(look.titleColor));
        }
        return out;
    }

    // The row whose texts are in m_texts.
    void appendRowText(const std::string& characterFormat) {
        m_buffer += "\\pard\\intbl";
        m_buffer += m_plain;
        m_buffer += characterFormat;
        m_buffer += ' ';
        for (const std::string_view text : m_texts) {
            appendText(m_buffer, text);
            m_buffer += "\\cell ";
        }
        m_buffer += "\\row\r\n";
    }

    void flushIfFull() {
        if (m_buffer.size() >= kFlushBytes)
            flush();
    }

    void flush() {
        if (!m_buffer.empty() &&
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size())
            fail(errno ? errno : EIO);
        m_buffer.clear();
    }

    [[noreturn]] void fail(int error) const {
        throw WordDocumentError(FileError::writeMessage(m_fileName, error), m_fileName,
                                FileError::reasonOf(error));
    }

    const WordDocument& m_document;
    const WordDocumentLayout m_layout;
    std::FILE* m_out;
    const std::string& m_fileName;
    std::string m_plain; // \plain\f0\fs<half points>, without the delimiter
    std::string m_buffer;
    std::vector<std::string_view> m_texts; // of the row being written
    std::vector<std::string_view> m_next;  // of the row after it
};

} // namespace

void writeRtf(const WordDocument& document, std::FILE* out, const std::string& fileNameForErrors) {
    RtfWriter(document, out, fileNameForErrors).write();
}

void writeRtf(const WordDocument& document, const std::string& fileName) {
    WordOutputFile file(fileName);
    writeRtf(document, file.stream(), fileName);
    file.commit();
}
