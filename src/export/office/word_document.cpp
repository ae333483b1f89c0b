/*
 * Builds a word-processing document in memory as an ordered list of blocks, each naming a
 * paragraph or a table by index. Tables keep all cell texts in one shared byte arena, and each
 * cell holds an offset and a length into it. The last block is always a paragraph: appendText()
 * extends it and splits at CR, LF or CR LF, and addTable() uses it to place tables. saveAs() picks
 * the format from the file's extension.
 */
#include "export/office/word_document.h"

#include "export/office/docx_writer.h"
#include "export/office/rtf_writer.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

const char* const kNoSuchMember = "The requested member of the collection does not exist";

// Only the file name's characters are lowered, so "report.DOCX" matches the lowercase extension.
bool endsWithDocx(const std::string& fileName) {
    static constexpr std::string_view kExtension = ".docx";
    if (fileName.size() < kExtension.size())
        return false;
    const std::string_view tail(fileName.data() + fileName.size() - kExtension.size(),
                                kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

} // namespace

// ---- WordTable

WordTable::WordTable(int rows, int columns) {
    if (rows < 1)
        throw WordDocumentError("A table must have at least one row");
    if (columns < 1 || columns > kMaxColumns)
        throw WordDocumentError("The number of columns must be between 1 and " +
                                std::to_string(kMaxColumns));
    // Multiplied in size_t, so a large rows × columns product cannot overflow int before the size
    // check.
    const std::size_t cells = std::size_t(rows) * std::size_t(columns);
    if (cells > m_cells.max_size())
        throw WordDocumentError("The table is too large");
    m_rows = rows;
    m_columns = columns;
    m_cells.resize(cells);
}

std::size_t WordTable::cellIndex(int row, int column) const {
    if (row < 1 || row > m_rows || column < 1 || column > m_columns)
        throw WordDocumentError(kNoSuchMember);
    // Row-major and 1-based: in a 3-column table, cell (2,1) is index 1*3+0 = 3.
    return std::size_t(row - 1) * std::size_t(m_columns) + std::size_t(column - 1);
}

void WordTable::insertAfter(int row, int column, std::string_view text) {
    const std::size_t index = cellIndex(row, column);
    if (text.empty())
        return;
    CellRef& cell = m_cells[index];
    // Offsets and lengths are stored as uint32_t, so a cell's length and the arena's total size
    // must both stay within that range.
    constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
    const std::size_t newLength = std::size_t(cell.length) + text.size();
    // The cell's text must end the arena so that the new bytes extend it; a
    // cell written before another one is copied to the end first.
    const bool atEnd = index == m_lastCell || cell.length == 0;
    // Example: cell A holds 5 bytes at offset 0 and cell B is written after it. Appending 3 bytes
    // to A then copies A's 5 bytes to the arena's end and adds the 3 there, so the arena grows by
    // 8 and A's old bytes are left unused.
    const std::size_t copyBytes = atEnd ? 0 : cell.length;
    if (newLength > kLimit || m_arena.size() + copyBytes + text.size() > kLimit)
        throw WordDocumentError("The table's text is too large");
    // text may point into the arena (another cell's text); keep a copy
    // before the arena grows.
    std::string aliased;
    const char* arenaBegin = m_arena.data();
    if (std::less_equal<const char*>()(arenaBegin, text.data()) &&
        std::less<const char*>()(text.data(), arenaBegin + m_arena.size())) {
        aliased.assign(text);
        text = aliased;
    }
    const std::size_t needed = m_arena.size() + copyBytes + text.size();
    // Capacity is secured first so that the self-append below, whose source points into the arena,
    // cannot reallocate; doubling keeps repeated appends amortised.
    if (needed > m_arena.capacity())
        m_arena.reserve(std::max(needed, m_arena.capacity() * 2));
    if (!atEnd) {
        const std::size_t newOffset = m_arena.size();
        m_arena.append(m_arena.data() + cell.offset, cell.length);
        cell.offset = std::uint32_t(newOffset);
    } else if (cell.length == 0) {
        // An empty cell has no bytes yet, so it starts at the arena's current end.
        cell.offset = std::uint32_t(m_arena.size());
    }
    m_arena.append(text);
    cell.length = std::uint32_t(newLength);
    m_lastCell = index;
}

std::string_view WordTable::cellText(int row, int column) const {
    const CellRef& cell = m_cells[cellIndex(row, column)];
    return std::string_view(m_arena.data() + cell.offset, cell.length);
}

void WordTable::setFormat(int code) {
    if (code != kNoFormat && (code < kFirstGridFormat || code > kLastGridFormat))
        throw WordDocumentError("Table format " + std::to_string(code) + " is not supported");
    m_format = code;
}

// ---- WordDocument

WordDocument::WordDocument()
    : m_fontName(kDefaultFontName)
    , m_fontSize(kDefaultFontSize) {
    // The document starts with one empty paragraph, so there is always a last paragraph for
    // appendText() and addTable().
    m_paragraphs.emplace_back();
    m_blocks.push_back({Block::Kind::Paragraph, 0});
}

WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

void WordDocument::setFontName(std::string_view name) {
    if (name.empty())
        throw WordDocumentError("The font name must not be empty");
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ';' || c == 0x7F)
            throw WordDocumentError("The font name contains an invalid character");
    }
    m_fontName.assign(name);
}

void WordDocument::setFontSize(double points) {
    if (!(points >= kMinFontSize && points <= kMaxFontSize))
        throw WordDocumentError("The font size must be between 1 and 1638");
    m_fontSize = points;
}

WordTable& WordDocument::addTable(int rows, int columns) {
    auto table = std::make_unique<WordTable>(rows, columns);
    const Block tableBlock{Block::Kind::Table, m_tables.size()};
    // Invariant: the last block is a paragraph.
    const std::size_t lastParagraph = m_blocks.back().index;
    // An empty trailing paragraph is reused: the table goes before it and the paragraph stays
    // last. Otherwise the table follows the text and a new empty paragraph is added after it.
    if (m_paragraphs[lastParagraph].empty()) {
        m_blocks.insert(m_blocks.end() - 1, tableBlock);
    } else {
        m_blocks.push_back(tableBlock);
        m_paragraphs.emplace_back();
        m_blocks.push_back({Block::Kind::Paragraph, m_paragraphs.size() - 1});
    }
    // Tables are held by unique_ptr, so the returned reference stays valid when more tables are
    // added.
    m_tables.push_back(std::move(table));
    return *m_tables.back();
}

void WordDocument::appendText(std::string_view text) {
    std::size_t start = 0;
    // Looping while start <= size makes a text that ends in a mark open an empty paragraph: "a\n"
    // appends "a" and then adds one empty paragraph.
    while (start <= text.size()) {
        const std::size_t mark = text.find_first_of("\r\n", start);
        const std::size_t end = mark == std::string_view::npos ? text.size() : mark;
        m_paragraphs[m_blocks.back().index].append(text.substr(start, end - start));
        if (mark == std::string_view::npos)
            break;
        // CR LF is one paragraph mark.
        start = mark + 1;
        if (text[mark] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        m_paragraphs.emplace_back();
        m_blocks.push_back({Block::Kind::Paragraph, m_paragraphs.size() - 1});
    }
}

void WordDocument::saveAs(const std::string& fileName) const {
    // Any other name, including one with no extension, is written as RTF.
    if (endsWithDocx(fileName))
        writeDocx(*this, fileName);
    else
        writeRtf(*this, fileName);
}
