#pragma once

#include "base/file_error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The built-in word processor's document: what the "Word.Application" server
// builds call by call and writes in SaveAs.
//
// Content model. A document is a sequence of blocks in reading order; each
// block is a paragraph or a table. The sequence always ends with a paragraph
// (a word-processor document cannot end in a table), so a new document holds
// one empty paragraph.
//   - appendText() appends to the end of the document: the text goes into the
//     last paragraph; a CR, LF or CR LF in it starts a new paragraph.
//   - addTable() puts a new table after the content: before the last
//     paragraph when that one is still empty (so a table added to a new
//     document comes first and text appended afterwards follows it), else
//     after it, followed by a new empty paragraph.
//
// Text. Every text handed in (font name, paragraph text, cell text) is a
// string of bytes in the 8-bit Windows-1252 code page, stored unchanged; the
// writers decode it (see base/windows1252.h). In cell text a CR or LF
// starts a new paragraph inside the cell; TAB is a tab; other control bytes
// are dropped by the writers.
//
// Ownership and threads: a document owns its tables; a WordTable& returned by
// addTable() stays valid as long as the document lives (also when the
// document is moved). No internal locking: use one document from one thread.

// Every refused request and every failed write. The message says what went
// wrong in the words a user of the word processor would read, e.g.
// "The requested member of the collection does not exist" or
// "Cannot create file /x/y.docx: Permission denied" (base/file_error.h).
class WordDocumentError : public FileError {
public:
    explicit WordDocumentError(const std::string& message, std::string file = {},
                               std::string reason = {})
        : FileError(message, std::move(file), std::move(reason)) {}
};

// Page orientation; the values are the word processor's own
// (wdOrientPortrait = 0, wdOrientLandscape = 1).
enum class WordOrientation : int {
    Portrait = 0,
    Landscape = 1,
};

// A table of rows x columns fixed at creation. Cells are addressed 1-based
// (row, column) like the word processor's Cell(Row, Column).
//
// Storage. The texts of a row are one record in a chain of byte blocks:
//   byte n (0..63)   the cells stored: columns 1..n; the ones after are empty
//   n times          the cell's length (LEB128: 7 bits a byte, low first),
//                    then its bytes
// A row costs its text, a byte a cell (two from 128 bytes on), one byte and
// an 8-byte reference; no per-cell allocation. Filling a row's cells from
// left to right, the way the exporter does, extends the record where it lies
// (the last one written). Any other change (a cell appended to again, an
// earlier row) writes the row's record anew at the end and leaves the old
// one unused. Blocks are never moved or freed while the table lives, so a
// view of a cell's text stays readable until the table is destroyed (its
// content is then stale after a change to that cell).
//
// Measures. While cells are filled the table keeps, per column, the widest
// word and line of the data rows (2 on) in glyph units (wordTextExtent in
// word_table_layout.h), so laying the table out needs no pass over the cells.
// A text appended to a cell that already had one makes these stale; the
// layout then measures every cell (dataExtentsExact() is false).
class WordTable {
public:
    // Table-format codes accepted by setFormat(): 0 (no format: the plain
    // single-line grid a new table has) and 16 to 23 (wdTableFormatGrid1 to
    // wdTableFormatGrid8). The look of each code: word_document_look.h.
    static constexpr int kNoFormat = 0;
    static constexpr int kFirstGridFormat = 16;
    static constexpr int kLastGridFormat = 23;

    // REQUIRES: 1 <= rows, 1 <= columns <= kMaxColumns; throws
    // WordDocumentError otherwise. Use WordDocument::addTable().
    WordTable(int rows, int columns);

    static constexpr int kMaxColumns = 63;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columns; }

    // Appends bytes (Windows-1252) to the text of cell (row, column).
    // Throws WordDocumentError "The requested member of the collection does
    // not exist" when row or column is outside 1..rowCount()/columnCount().
    void insertAfter(int row, int column, std::string_view text);

    // The cell's bytes; valid until the next insertAfter() on this table.
    // Throws like insertAfter() for an address outside the table.
    std::string_view cellText(int row, int column) const;

    // The texts of every cell of a row, column 1 first, into texts (resized
    // to columnCount()); the writers' way through the table. Valid like
    // cellText(). REQUIRES: 1 <= row <= rowCount().
    void rowTexts(int row, std::vector<std::string_view>& texts) const;

    // The table-format code: kNoFormat until setFormat() is called.
    int format() const { return m_format; }
    // Throws WordDocumentError for a code other than 0 and 16..23.
    void setFormat(int code);

    // The widest word, number and line (glyph units, regular weight) of the data
    // rows' cells of each column, index column - 1; exact while
    // dataExtentsExact().
    struct Extent {
        std::uint64_t word = 0;
        std::uint64_t numberWord = 0; // without a letter
        std::uint64_t line = 0;
    };
    const std::vector<Extent>& dataExtents() const { return m_dataExtents; }
    bool dataExtentsExact() const { return m_extentsExact; }

    // Bytes held in the blocks (records, also the ones left behind by a
    // row written anew); for the benchmark.
    std::size_t arenaBytes() const;

private:
    struct RowRef {
        std::uint32_t block = kNoBlock; // kNoBlock: row never written
        std::uint32_t offset = 0;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    void checkAddress(int row, int column) const;
    const char* record(int row) const;
    void noteExtent(int row, int column, std::string_view text);
    void rewriteRow(int row, int column, std::string_view text);
    char* reserveAtEnd(std::size_t bytes, RowRef& ref);

    int m_rowCount = 0;
    int m_columns = 0;
    int m_format = kNoFormat;
    std::vector<RowRef> m_rows; // one a row
    std::vector<Block> m_blocks;
    int m_lastRow = 0; // the row whose record ends the last block; 0: none
    std::vector<Extent> m_dataExtents;
    bool m_extentsExact = true;
    std::string m_scratch; // a record being written anew
};

class WordDocument {
public:
    // The look of a new document.
    static constexpr const char* kDefaultFontName = "Times New Roman";
    static constexpr double kDefaultFontSize = 12.0;
    // The font sizes the word processor accepts, in points.
    static constexpr double kMinFontSize = 1.0;
    static constexpr double kMaxFontSize = 1638.0;

    WordDocument();
    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;
    ~WordDocument();

    // The document's font: name as Windows-1252 bytes. An empty name, or
    // one with a control byte or ';', throws WordDocumentError.
    const std::string& fontName() const { return m_fontName; }
    void setFontName(std::string_view name);

    // Size in points; the writers round to half points. Outside
    // kMinFontSize..kMaxFontSize (or not a number) throws WordDocumentError.
    double fontSize() const { return m_fontSize; }
    void setFontSize(double points);

    WordOrientation orientation() const { return m_orientation; }
    void setOrientation(WordOrientation orientation) { m_orientation = orientation; }

    // Adds a table as described at the top of this file. Throws as the
    // WordTable constructor does.
    WordTable& addTable(int rows, int columns);

    // Appends text to the end of the document (see the top of this file).
    void appendText(std::string_view text);

    // Reading the content back, in document order.
    struct Block {
        enum class Kind { Paragraph, Table };
        Kind kind;
        std::size_t index; // into paragraph() or table()
    };
    const std::vector<Block>& blocks() const { return m_blocks; }
    const std::string& paragraph(std::size_t index) const { return m_paragraphs.at(index); }
    const WordTable& table(std::size_t index) const { return *m_tables.at(index); }
    WordTable& table(std::size_t index) { return *m_tables.at(index); }
    std::size_t tableCount() const { return m_tables.size(); }

    // Writes the document to fileName, chosen by its extension: ".docx"
    // (any case) as Office Open XML, any other name as RTF (which every word
    // processor opens, also under a ".doc" name). The file is written to a
    // temporary file in the target's directory and renamed over the target
    // only when complete; on failure the target is left as it was and
    // WordDocumentError is thrown.
    void saveAs(const std::string& fileName) const;

private:
    std::string m_fontName;
    double m_fontSize;
    WordOrientation m_orientation = WordOrientation::Portrait;
    std::vector<Block> m_blocks;
    std::vector<std::string> m_paragraphs;
    std::vector<std::unique_ptr<WordTable>> m_tables;
};
