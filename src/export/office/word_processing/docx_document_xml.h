#pragma once

#include "export/office/word_processing/word_table_layout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class WordDocument;
class WordTable;

// Generates word/document.xml of a .docx piece by piece, so that the zip
// writer compresses it as it is produced instead of holding it whole.
//
// Shape (UTF-8, no line breaks):
//   <?xml ...?><w:document xmlns:w=... xmlns:r=...><w:body>
//     per paragraph:  <w:p/>  or  <w:p><w:r><w:t>text</w:t></w:r></w:p>
//     per table:      <w:tbl>
//                       <w:tblPr> width (the sum of the columns'), outer and
//                         inner borders, fixed layout, cell margins </w:tblPr>
//                       <w:tblGrid> one <w:gridCol w:w=twips/> a column
//                         (word_table_layout.h) </w:tblGrid>
//                       title row: <w:tr><w:trPr><w:tblHeader/></w:trPr>
//                         cells with the title look (line under the row,
//                         shading, bold, text colour) </w:tr>
//                       data rows: <w:tr> <w:tc><w:p>...</w:p></w:tc> ... </w:tr>
//                     </w:tbl>
//                     a table longer than a page: one such table a page
//                     (word_table_layout.h), each with the title row, and
//                     between two of them <w:p> of 1 pt with a page break
//                     <w:br w:type="page"/> </w:p>
//     <w:sectPr> page size and orientation, margins (word_table_layout.h:
//       a wide table turns a portrait page) </w:sectPr>
//   </w:body></w:document>
// Text: Windows-1252 decoded to UTF-8; & < > escaped; TAB becomes <w:tab/>;
// CR, LF or CR LF ends the paragraph and starts the next (also inside a
// cell); other control bytes are dropped; xml:space="preserve" where a text
// starts or ends with a blank.
class DocxDocumentXml {
public:
    // REQUIRES: document outlives this object and is not changed meanwhile.
    explicit DocxDocumentXml(const WordDocument& document);

    // Appends the next piece, at least minBytes long unless the end is
    // reached, to out. Returns false (appending nothing) once the whole part
    // has been produced.
    bool next(std::string& out, std::size_t minBytes);

    // The whole part at once (tests, small documents).
    static std::string whole(const WordDocument& document);

    // The length of the part in bytes, without generating it (the data
    // rows are counted). The zip writer declares the size up front so that the
    // archive needs no Zip64 fields, which not every reader takes.
    static std::uint64_t size(const WordDocument& document);

private:
    void appendHeader(std::string& out) const;
    void appendParagraph(std::string& out, std::string_view text) const;
    void appendTableStart(std::string& out, const WordTable& table, std::size_t index);
    void appendTitleRow(std::string& out, const WordTable& table) const;
    // The row whose texts are in m_texts.
    void appendDataRow(std::string& out);
    std::uint64_t dataRowLength();
    void appendSection(std::string& out) const;

    const WordDocument& m_document;
    std::size_t m_block = 0; // next block to write
    int m_row = 0;           // 0: table not started; else next row, 1-based
    bool m_started = false;
    bool m_finished = false;
    WordDocumentLayout m_layout;
    const std::vector<int>* m_widths = nullptr; // of the table being written, twips
    std::optional<WordPageBreaker> m_pages;     // where its pages begin
    std::vector<std::string_view> m_texts;      // of the data row being written
    std::string m_cell;                         // a cell written the long way
    bool m_countRows = false;                   // size(): data rows counted, not written
    std::uint64_t m_countedBytes = 0;           // their bytes
};
