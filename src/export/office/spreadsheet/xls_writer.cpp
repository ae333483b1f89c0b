#include "export/office/spreadsheet/xls_writer.h"

#include "export/office/spreadsheet/spreadsheet_file.h"
#include "export/office/spreadsheet/spreadsheet_layout.h"
#include "export/office/spreadsheet/spreadsheet_store.h"
#include "export/office/spreadsheet/spreadsheet_text.h"
#include "export/office/spreadsheet/xls_compound_file.h"
#include "export/office/spreadsheet/xls_records.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The Workbook stream written here:
//   workbook globals   BOF, CODEPAGE, WINDOW1, DATEMODE, 5 FONTs (Arial 10,
//                      the fifth, index 5, bold), 5 FORMATs (the 4 built-in
//                      ones Excel writes and 164, the sheet's number format),
//                      24 XFs (15 style XFs, the cell XF 15 of texts and
//                      integers, 5 XFs of the built-in number styles, then
//                      the cell XFs 21 numbers, 22 title row, 23 title-row
//                      numbers), 6 STYLEs, BOUNDSHEET "Sheet1", SST +
//                      CONTINUEs, EXTSST, EOF
//   worksheet          BOF, SETUP, DEFCOLWIDTH, COLINFO per fitted column,
//                      DIMENSIONS, the cells in row order (LABELSST for texts,
//                      RK or NUMBER for numbers), WINDOW2 and PANE (the title
//                      row frozen), EOF

namespace {

constexpr std::uint16_t kCellXf = 15;
constexpr std::uint16_t kNumberXf = 21;
constexpr std::uint16_t kTitleXf = 22;
constexpr std::uint16_t kTitleNumberXf = 23;
constexpr std::uint16_t kBoldFont = 5;

// The widths count in digits of the face these desktops draw the texts in
// (DejaVu Sans, 0.636 em a digit, spreadsheet_text.h); readers of .xls count
// a width in digits of the workbook's font, Arial (0.556 em), and draw the
// texts in the face they have: a column of n drawn digits is n * 0.636 /
// 0.556 Arial digits wide.
constexpr double kArialDigitsPerDrawnDigit = 0.636 / 0.556;

// The XF of a cell: doubles in the sheet's number format, the title row bold.
std::uint16_t xfOf(const SpreadsheetCellView& cell) {
    const bool title = cell.row == kSpreadsheetTitleRow;
    if (cell.kind == SpreadsheetCellKind::Double)
        return title ? kTitleNumberXf : kNumberXf;
    return title ? kTitleXf : kCellXf;
}
constexpr std::size_t kFlushSize = 1 << 16;

// The shared strings in order of first use, with the index of every string
// cell in the order the cells are read, so that writing the cells looks
// nothing up again. The texts are kept once, in a store of byte chunks; the index is
// an open-addressing table of (hash, id) in a power-of-two array, at most
// half full.
class SharedStrings {
public:
    // Room for about `texts` distinct texts without growing.
    void reserve(std::size_t texts) {
        std::size_t slots = 1024;
        while (slots < 2 * texts)
            slots *= 2;
        if (slots > m_slots.size()) {
            m_slots.swap(m_spare);
            m_slots.assign(slots, Slot{});
            rehashFrom(m_spare);
        }
    }

    // Notes the next string cell's text.
    void addCell(std::string_view text) {
        if (m_slots.size() < 2 * (m_entries.size() + 1))
            grow();
        const std::uint64_t hash = std::hash<std::string_view>{}(text);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.id == 0) {
                slot.hash = static_cast<std::uint32_t>(hash);
                slot.id = static_cast<std::uint32_t>(m_entries.size() + 1);
                m_entries.push_back(keep(text));
                m_cellIds.push_back(slot.id - 1);
                return;
            }
            if (slot.hash == static_cast<std::uint32_t>(hash) && this->text(slot.id - 1) == text) {
                m_cellIds.push_back(slot.id - 1);
                return;
            }
        }
    }

    // The distinct texts in order of first use.
    std::vector<std::string_view> inOrder() const {
        std::vector<std::string_view> texts;
        texts.reserve(m_entries.size());
        for (std::size_t id = 0; id < m_entries.size(); ++id)
            texts.push_back(text(id));
        return texts;
    }
    // The count of string cells.
    std::uint32_t totalCount() const { return static_cast<std::uint32_t>(m_cellIds.size()); }
    std::size_t uniqueCount() const { return m_entries.size(); }
    // The bytes of the distinct texts together.
    std::size_t textBytes() const { return m_textBytes; }
    // The index of the n-th string cell's text, n counted from 0.
    std::uint32_t cellId(std::size_t n) const { return m_cellIds[n]; }

private:
    struct Slot {
        std::uint32_t hash = 0; // the text's hash, its low 32 bits
        std::uint32_t id = 0;   // index + 1; 0: free
    };
    std::string_view text(std::size_t id) const { return m_entries[id]; }

    // A copy of text in the byte store. Copies never move: the store grows
    // by whole chunks, so a sheet of many texts costs no re-copying.
    std::string_view keep(std::string_view text) {
        if (m_chunkLeft < text.size()) {
            const std::size_t size = std::max(kChunkBytes, text.size());
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
            m_chunkNext = m_chunks.back().get();
            m_chunkLeft = size;
        }
        char* copy = m_chunkNext;
        std::memcpy(copy, text.data(), text.size());
        m_chunkNext += text.size();
        m_chunkLeft -= text.size();
        m_textBytes += text.size();
        return {copy, text.size()};
    }

    void grow() { reserve(std::max<std::size_t>(512, m_slots.size())); }

    // Puts the used slots of `old` into m_slots and frees old's memory.
    void rehashFrom(std::vector<Slot>& old) {
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id == 0)
                continue;
            std::size_t at = slot.hash & mask;
            while (m_slots[at].id != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
        std::vector<Slot>().swap(old);
    }

    std::vector<Slot> m_slots;
    std::vector<Slot> m_spare; // the slots before a growth, while they move
    static constexpr std::size_t kChunkBytes = 1 << 20;

    std::vector<std::string_view> m_entries; // into m_chunks
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_chunkNext = nullptr;
    std::size_t m_chunkLeft = 0;
    std::size_t m_textBytes = 0;
    std::vector<std::uint32_t> m_cellIds;
};

void collectStrings(const SpreadsheetStore& store, SharedStrings& strings) {
    // Room for one distinct text in four cells of the sheet's extent (8
    // bytes a slot) from the start; a sheet of more distinct texts grows it.
    strings.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(spreadsheetCellArea(store), std::uint64_t(1) << 24) / 4));
    SpreadsheetStore::Cursor cursor(store);
    SpreadsheetCellView cell;
    while (cursor.next(cell)) {
        if (cell.kind == SpreadsheetCellKind::String)
            strings.addCell(cell.text);
    }
}

void putStyleTable(std::string& out) {
    for (int i = 0; i < 4; ++i)
        xls::putFont(out, 200, "Arial");
    xls::putFont(out, 200, "Arial", true); // index 5
    xls::putFormat(out, 0x29, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))");
    xls::putFormat(out, 0x2A, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))");
    xls::putFormat(out, 0x2B, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))");
    xls::putFormat(out, 0x2C, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))");
    xls::putFormat(out, kSpreadsheetNumberFormatId, kSpreadsheetNumberFormat);
    // Style XFs: locked, style flag, parent 0xFFF.
    constexpr std::uint16_t kStyleXf = 0xFFF5;
    xls::putXf(out, 0, 0, kStyleXf, 0x00);
    for (int i = 1; i < 15; ++i)
        xls::putXf(out, 0, 0, kStyleXf, 0xF4);
    xls::putXf(out, 0, 0, 0x0001, 0x00); // the cell XF: locked, parent style XF 0
    const std::uint16_t numberStyleFormats[5] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
    for (std::uint16_t format : numberStyleFormats)
        xls::putXf(out, 0, format, kStyleXf, 0xF8);
    // The cell XFs 21 to 23, parent style XF 0; the used-attribute bits say
    // what differs from it: 0x04 the number format, 0x08 the font.
    constexpr auto kNumberFormat = static_cast<std::uint16_t>(kSpreadsheetNumberFormatId);
    xls::putXf(out, 0, kNumberFormat, 0x0001, 0x04);
    xls::putXf(out, kBoldFont, 0, 0x0001, 0x08);
    xls::putXf(out, kBoldFont, kNumberFormat, 0x0001, 0x0C);
    // Normal, Comma, Comma [0], Currency, Currency [0], Percent.
    xls::putStyle(out, 0, 0);
    xls::putStyle(out, 16, 3);
    xls::putStyle(out, 17, 6);
    xls::putStyle(out, 18, 4);
    xls::putStyle(out, 19, 7);
    xls::putStyle(out, 20, 5);
}

std::string globalsSubstream(const SharedStrings& strings) {
    std::string out;
    // The shared strings make up nearly all of it: each text with its 3-byte
    // header, a CONTINUE header every 8 KiB and 8 bytes of index a bucket.
    out.reserve(4096 + strings.textBytes() + 3 * strings.uniqueCount() +
                strings.textBytes() / 2048);
    xls::putBof(out, xls::kBofWorkbookGlobals);
    xls::putCodepage(out);
    xls::putWindow1(out);
    xls::putDateMode(out);
    putStyleTable(out);
    std::size_t sheetOffsetAt = xls::putBoundSheet(out, kSpreadsheetSheetName);
    xls::putSharedStrings(out, 0, strings.inOrder(), strings.totalCount());
    xls::putEof(out);
    xls::patchU32(out, sheetOffsetAt, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::string sheetHead(const SpreadsheetStore& store, const SpreadsheetSheetLayout& layout) {
    std::string out;
    xls::putBof(out, xls::kBofWorksheet);
    xls::putSetup(out, layout.orientation == SpreadsheetOrientation::Landscape);
    xls::putDefColWidth(out, 8);
    std::size_t columns = std::min<std::size_t>(layout.columnWidths.size(), kXlsMaxColumns);
    for (std::size_t i = 0; i < columns; ++i)
        if (layout.columnWidths[i] > 0)
            xls::putColInfo(out, static_cast<std::uint16_t>(i),
                            layout.columnWidths[i] * kArialDigitsPerDrawnDigit);
    xls::putDimensions(out, static_cast<std::uint32_t>(store.maxRow()),
                       static_cast<std::uint16_t>(store.maxColumn()));
    return out;
}

void writeCells(XlsCompoundFileWriter& writer, const SpreadsheetStore& store,
                const SharedStrings& strings) {
    std::string out;
    out.reserve(kFlushSize + 64);
    SpreadsheetStore::Cursor cursor(store);
    SpreadsheetCellView cell;
    std::size_t stringCells = 0;
    while (cursor.next(cell)) {
        auto row = static_cast<std::uint16_t>(cell.row - 1);
        auto column = static_cast<std::uint16_t>(cell.column - 1);
        switch (cell.kind) {
        case SpreadsheetCellKind::Null:
            break;
        case SpreadsheetCellKind::Integer:
            xls::putInteger(out, row, column, xfOf(cell), cell.integer);
            break;
        case SpreadsheetCellKind::Double:
            xls::putNumber(out, row, column, xfOf(cell), cell.number);
            break;
        case SpreadsheetCellKind::String:
            xls::putLabelSst(out, row, column, xfOf(cell), strings.cellId(stringCells++));
            break;
        }
        if (out.size() >= kFlushSize) {
            writer.write(out);
            out.clear();
        }
    }
    writer.write(out);
}

std::string sheetTail(const SpreadsheetStore& store) {
    std::string out;
    // The title row stays in view while the rows below it scroll.
    const bool frozen = store.maxRow() >= kSpreadsheetTitleRow;
    xls::putWindow2(out, frozen);
    if (frozen)
        xls::putFrozenRows(out, kSpreadsheetTitleRow);
    xls::putEof(out);
    return out;
}

std::string withThousands(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

} // namespace

void checkXlsLimits(const std::string& fileName, int columnCount, int rowCount) {
    auto refuse = [&](const std::string& what) {
        throw SpreadsheetError("Cannot save " + fileName +
                               " as an Excel 97-2003 workbook (.xls): " + what +
                               "; save it as an .xlsx workbook instead");
    };
    if (rowCount > kXlsMaxRows)
        refuse("the sheet has " + withThousands(rowCount) + " rows, but the format holds at most " +
               withThousands(kXlsMaxRows) + " rows");
    if (columnCount > kXlsMaxColumns)
        refuse("the sheet has " + withThousands(columnCount) +
               " columns, but the format holds at most " + withThousands(kXlsMaxColumns) +
               " columns");
}

void writeXlsWorkbook(const SpreadsheetOutputFile& file, const SpreadsheetStore& store,
                      const SpreadsheetSheetLayout& layout) {
    SharedStrings strings;
    collectStrings(store, strings);
    XlsCompoundFileWriter writer(file);
    writer.write(globalsSubstream(strings));
    writer.write(sheetHead(store, layout));
    writeCells(writer, store, strings);
    writer.write(sheetTail(store));
    writer.finish();
}
