/*
 * Builds the in-memory document that the .docx and RTF writers read. WordTable packs each row's
 * cell texts into one length-prefixed record inside append-only byte blocks. WordDocument keeps
 * paragraphs and tables as an ordered list of blocks. insertAfter extends the record at the end of
 * the last block where it can; otherwise rewriteRow builds the row anew in a scratch string and
 * puts it back in place or at the end. Column extents are updated as cells are first filled, and
 * saveAs picks a writer by the file name's extension.
 */
#include "export/office/word_processing/word_document.h"

#include "export/office/word_processing/docx_writer.h"
#include "export/office/word_processing/rtf_writer.h"
#include "export/office/word_processing/word_table_layout.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Shared by checkAddress and, through it, by every cell access outside the table.
const char* const kNoSuchMember = "The requested member of the collection does not exist";

// Only the file name's bytes are folded to lower case, so the lower-case literal matches any
// casing. For example, "Report.DOCX" gives the tail "DOCX", which folds to "docx", so the name
// matches and takes the .docx writer.
bool endsWithDocx(const std::string& fileName) {
    static constexpr std::string_view kExtension = ".docx";
    // A name shorter than the extension, such as "a.dc", cannot match, and without this check the
    // tail would start before the string's data.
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

namespace {

constexpr const char* kTooLarge = "The table's text is too large";
// Records go into blocks of this size; a larger record gets a block of its
// own.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
// Record offsets live in RowRef's 32-bit field, so no record and no cell length may exceed this.
constexpr std::size_t kMostRecordBytes = std::numeric_limits<std::uint32_t>::max();

// Counts the LEB128 bytes putLength writes: 127 takes 1 byte, 128 takes 2, and 300 takes 2 (300 >>
// 7 = 2, which is below 0x80).
std::size_t lengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

// Low seven bits come first, and the high bit marks that another byte follows. For example, 300 is
// written as 0xAC (44 | 0x80) and then 0x02.
char* putLength(char* out, std::size_t length) {
    while (length >= 0x80) {
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    *out++ = static_cast<char>(length);
    return out;
}

void appendLength(std::string& out, std::size_t length) {
    // Ten bytes hold any 64-bit length, since seven bits per byte needs ten bytes for 64 bits.
    char buffer[10];
    out.append(buffer, putLength(buffer, length));
}

// Reads one cell of a record at p; returns the byte after its text.
const char* takeCell(const char* p, std::string_view& text) {
    // Reverses putLength: the bytes 0xAC 0x02 decode to 44 | (2 << 7) = 300. p must point at a
    // cell of a well-formed record.
    std::size_t length = 0;
    int shift = 0;
    unsigned char byte;
    do {
        byte = static_cast<unsigned char>(*p++);
        length |= std::size_t(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    text = std::string_view(p, length);
    return p + length;
}

} // namespace

// Every row starts unwritten (block kNoBlock), and every column's extents start at zero.
WordTable::WordTable(int rows, int columns) {
    if (rows < 1)
        throw WordDocumentError("A table must have at least one row");
    if (columns < 1 || columns > kMaxColumns)
        throw WordDocumentError("The number of columns must be between 1 and " +
                                std::to_string(kMaxColumns));
    // Keeps the resize below from failing for a row count the vector cannot hold.
    if (std::size_t(rows) > m_rows.max_size())
        throw WordDocumentError("The table is too large");
    m_rowCount = rows;
    m_columns = columns;
    m_rows.resize(std::size_t(rows));
    m_dataExtents.resize(std::size_t(columns));
}

void WordTable::checkAddress(int row, int column) const {
    if (row < 1 || row > m_rowCount || column < 1 || column > m_columns)
        throw WordDocumentError(kNoSuchMember);
}

// Returns null for a row never written, and every reader treats that as a row of empty cells. The
// row must already be checked.
const char* WordTable::record(int row) const {
    const RowRef& ref = m_rows[std::size_t(row - 1)];
    if (ref.block == kNoBlock)
        return nullptr;
    return m_blocks[ref.block].bytes.get() + ref.offset;
}

// Only data rows count, because row 1 is the title. Once the extents are inexact the layout
// measures every cell anyway, so measuring here stops. Each field keeps its own maximum, so the
// widest word and the widest line may come from different cells.
void WordTable::noteExtent(int row, int column, std::string_view text) {
    if (row < 2 || !m_extentsExact)
        return;
    const WordTextExtent extent = wordTextExtent(text, false);
    Extent& widest = m_dataExtents[std::size_t(column - 1)];
    widest.word = std::max(widest.word, extent.word);
    widest.numberWord = std::max(widest.numberWord, extent.numberWord);
    widest.line = std::max(widest.line, extent.line);
}

// Opens a new block when the last one lacks room; the unused tail of the old block is never
// filled. The block count stays below kNoBlock, so no block index equals the unwritten marker. A 3
// MB record gets a 3 MB block; that block is then full, and the next reservation opens another.
// The bytes start uninitialised, and only bytes below size are ever read.
char* WordTable::reserveAtEnd(std::size_t bytes, RowRef& ref) {
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < bytes) {
        if (m_blocks.size() >= kNoBlock)
            throw WordDocumentError(kTooLarge);
        Block block;
        block.capacity = std::max(kBlockBytes, bytes);
        block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    ref.block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    ref.offset = static_cast<std::uint32_t>(block.size);
    char* at = block.bytes.get() + block.size;
    block.size += bytes;
    return at;
}

// Empty text changes nothing, but the address is still checked, so a bad cell throws even then.
void WordTable::insertAfter(int row, int column, std::string_view text) {
    checkAddress(row, column);
    if (text.empty())
        return;
    if (text.size() > kMostRecordBytes)
        throw WordDocumentError(kTooLarge);
    RowRef& ref = m_rows[std::size_t(row - 1)];
    // The common case: the row's record ends the last block and the cell
    // lies past the ones it stores: empty cells up to it, then the text,
    // right after the record where it lies.
    if (row == m_lastRow) {
        Block& block = m_blocks.back();
        char* start = block.bytes.get() + ref.offset;
        // The record's first byte is the count of cells stored.
        const int stored = static_cast<unsigned char>(*start);
        // For example, with 2 cells stored, column 4 and 5 bytes of text: 1 empty-cell byte, 1
        // length byte and 5 text bytes make 7 bytes.
        const std::size_t extra =
            std::size_t(column - stored - 1) + lengthBytes(text.size()) + text.size();
        // This path only appends new cells after the stored ones, and only when both the block and
        // the record size limit allow the bytes.
        if (column > stored && block.capacity - block.size >= extra &&
            block.size - ref.offset + extra <= kMostRecordBytes) {
            // text cannot lie in the bytes written here: they are past the
            // end of everything the table handed out.
            char* out = block.bytes.get() + block.size;
            // An empty cell is a single zero length byte.
            for (int c = stored + 1; c < column; ++c)
                *out++ = 0;
            out = putLength(out, text.size());
            std::memcpy(out, text.data(), text.size());
            block.size += extra;
            *start = static_cast<char>(column);
            noteExtent(row, column, text);
            return;
        }
    }
    // Covers an earlier row, a cell that already exists, and a block without room.
    rewriteRow(row, column, text);
}

void WordTable::rewriteRow(int row, int column, std::string_view text) {
    RowRef& ref = m_rows[std::size_t(row - 1)];
    // The record anew in the scratch buffer, reading the old one (text may
    // point into it, or into another record) before anything is written.
    m_scratch.clear();
    const char* p = record(row);
    // An unwritten row has no cells stored.
    const int stored = p ? static_cast<unsigned char>(*p++) : 0;
    // The record grows to reach the column: with 2 cells stored and column 5, cells 3 and 4 are
    // written as empty.
    const int columns = std::max(stored, column);
    m_scratch.push_back(static_cast<char>(columns));
    bool hadText = false;
    for (int c = 1; c <= columns; ++c) {
        std::string_view old;
        if (c <= stored)
            p = takeCell(p, old);
        if (c != column) {
            appendLength(m_scratch, old.size());
            m_scratch.append(old);
            continue;
        }
        const std::size_t length = old.size() + text.size();
        if (length > kMostRecordBytes)
            throw WordDocumentError(kTooLarge);
        // Appending to a cell that had text leaves its measured extent stale, because the combined
        // text was never measured. So the extents stop being exact, except for the title row,
        // which is never measured.
        hadText = !old.empty();
        appendLength(m_scratch, length);
        m_scratch.append(old);
        m_scratch.append(text);
    }
    if (m_scratch.size() > kMostRecordBytes)
        throw WordDocumentError(kTooLarge);
    if (hadText)
        m_extentsExact = m_extentsExact && row < 2;
    else
        noteExtent(row, column, text);
    // The last record is written over where it lies (it only grows, and
    // the room after it is free) when the block has room for it.
    if (row == m_lastRow && m_blocks.back().capacity - ref.offset >= m_scratch.size()) {
        Block& block = m_blocks.back();
        std::memcpy(block.bytes.get() + ref.offset, m_scratch.data(), m_scratch.size());
        // The size is set from the new record's end, so the room after it stays free for the next
        // append.
        block.size = ref.offset + m_scratch.size();
        return;
    }
    // The old record's bytes stay in their block but nothing refers to them again. This row
    // becomes m_lastRow, so further cells filled left to right extend it in place.
    std::memcpy(reserveAtEnd(m_scratch.size(), ref), m_scratch.data(), m_scratch.size());
    m_lastRow = row;
}

// Decodes cells 1..column in turn, so the cost grows with the column. A column past the stored
// count is empty.
std::string_view WordTable::cellText(int row, int column) const {
    checkAddress(row, column);
    const char* p = record(row);
    if (!p)
        return {};
    const int stored = static_cast<unsigned char>(*p++);
    if (column > stored)
        return {};
    std::string_view text;
    for (int c = 1; c <= column; ++c)
        p = takeCell(p, text);
    return text;
}

// One pass over the record; columns past the stored count keep their empty views.
void WordTable::rowTexts(int row, std::vector<std::string_view>& texts) const {
    texts.assign(std::size_t(m_columns), std::string_view());
    const char* p = record(row);
    if (!p)
        return;
    const int stored = static_cast<unsigned char>(*p++);
    for (int c = 0; c < stored; ++c)
        p = takeCell(p, texts[std::size_t(c)]);
}

// Sums the used sizes, not the capacities, so abandoned records count and the unused tails of
// blocks do not.
std::size_t WordTable::arenaBytes() const {
    std::size_t bytes = 0;
    for (const Block& block : m_blocks)
        bytes += block.size;
    return bytes;
}

// On a refused code the format stays as it was.
void WordTable::setFormat(int code) {
    if (code != kNoFormat && (code < kFirstGridFormat || code > kLastGridFormat))
        throw WordDocumentError("Table format " + std::to_string(code) + " is not supported");
    m_format = code;
}

// ---- WordDocument

WordDocument::WordDocument()
    : m_fontName(kDefaultFontName)
    , m_fontSize(kDefaultFontSize) {
    // The one empty paragraph keeps the rule that the block list ends in a paragraph, which both
    // addTable and appendText read through m_blocks.back().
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

// The table is built first, so bad sizes throw before the block list changes. m_tables.size() is
// the index push_back gives it below.
WordTable& WordDocument::addTable(int rows, int columns) {
    auto table = std::make_unique<WordTable>(rows, columns);
    const Block tableBlock{Block::Kind::Table, m_tables.size()};
    // Invariant: the last block is a paragraph.
    const std::size_t lastParagraph = m_blocks.back().index;
    // For example, a new document [P0 empty] becomes [T0, P0]; appending "x" fills P0; a second
    // table then gives [T0, P0 "x", T1, P1].
    if (m_paragraphs[lastParagraph].empty()) {
        m_blocks.insert(m_blocks.end() - 1, tableBlock);
    } else {
        m_blocks.push_back(tableBlock);
        m_paragraphs.emplace_back();
        m_blocks.push_back({Block::Kind::Paragraph, m_paragraphs.size() - 1});
    }
    m_tables.push_back(std::move(table));
    return *m_tables.back();
}

// For example, "a\r\nb" appends "a" to the last paragraph and "b" to a new one. A trailing mark
// leaves a new empty paragraph last: the loop runs once more and appends nothing before breaking.
// Empty text changes nothing.
void WordDocument::appendText(std::string_view text) {
    std::size_t start = 0;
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

// Any name not ending in ".docx" goes to the RTF writer.
void WordDocument::saveAs(const std::string& fileName) const {
    if (endsWithDocx(fileName))
        writeDocx(*this, fileName);
    else
        writeRtf(*this, fileName);
}
