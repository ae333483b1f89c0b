/*
 * Writes a spreadsheet store as an Excel 97-2003 workbook with one sheet, going over the store's
 * cursor twice. The first pass gathers every distinct text into a shared string table numbered by
 * first use, because that table sits in the globals substream, ahead of any cell. Then the
 * globals, the sheet head, the cells and the tail go to the compound file writer in that order,
 * and finish() ends the file. checkXlsLimits refuses sheets with more rows or columns than the
 * format holds.
 */
#include "export/office/xls_writer.h"

#include "export/office/spreadsheet_file.h"
#include "export/office/spreadsheet_store.h"
#include "export/office/xls_compound_file.h"
#include "export/office/xls_records.h"

#include <functional>
#include <string_view>
#include <unordered_map>

// The Workbook stream written here:
//   workbook globals   BOF, CODEPAGE, WINDOW1, DATEMODE, 4 FONTs (Arial 10),
//                      4 FORMATs, 21 XFs (15 style XFs, the cell XF 15 that
//                      every cell uses, 5 XFs of the built-in number styles),
//                      6 STYLEs, BOUNDSHEET "Sheet1", SST + CONTINUEs,
//                      EXTSST, EOF
//   worksheet          BOF, SETUP, DEFCOLWIDTH, COLINFO per fitted column,
//                      DIMENSIONS, the cells in row order (LABELSST for texts,
//                      RK or NUMBER for numbers), WINDOW2, EOF

namespace {

// The sixteenth XF that putStyleTable writes, after the 15 style XFs; every cell record refers to
// it.
constexpr std::uint16_t kCellXf = 15;
// Cell records collect in a buffer that goes to the writer once it holds at least this many bytes,
// so memory stays bounded however large the sheet.
constexpr std::size_t kFlushSize = 1 << 16;

// Together with std::equal_to<>, this hash lets find() take a string_view without building a
// std::string for each cell.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

using StringIndex = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

// The shared strings in order of first use, and the count of string cells.
struct SharedStrings {
    StringIndex index;
    // Views of the map's own keys, which keep their addresses when the map rehashes.
    std::vector<std::string_view> inOrder;
    // Every string cell, duplicates included, while inOrder holds each text once.
    std::uint32_t totalCount = 0;
};

void collectStrings(const SpreadsheetStore& store, SharedStrings& strings) {
    SpreadsheetStore::Cursor cursor(store);
    SpreadsheetCellView cell;
    while (cursor.next(cell)) {
        if (cell.kind != SpreadsheetCellKind::String)
            continue;
        ++strings.totalCount;
        if (strings.index.find(cell.text) != strings.index.end())
            continue;
        // Ids follow first use: cells "a", "b", "a" give a→0 and b→1, with totalCount 3.
        auto id = static_cast<std::uint32_t>(strings.inOrder.size());
        auto inserted = strings.index.emplace(std::string(cell.text), id).first;
        strings.inOrder.push_back(inserted->first);
    }
}

void putStyleTable(std::string& out) {
    // Four identical fonts, each 200 twentieths of a point (10 pt).
    for (int i = 0; i < 4; ++i)
        xls::putFont(out, 200, "Arial");
    xls::putFormat(out, 0x29, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))");
    xls::putFormat(out, 0x2A, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))");
    xls::putFormat(out, 0x2B, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))");
    xls::putFormat(out, 0x2C, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))");
    // Style XFs: locked, style flag, parent 0xFFF.
    constexpr std::uint16_t kStyleXf = 0xFFF5;
    xls::putXf(out, 0, 0, kStyleXf, 0x00);
    for (int i = 1; i < 15; ++i)
        xls::putXf(out, 0, 0, kStyleXf, 0xF4);
    xls::putXf(out, 0, 0, 0x0001, 0x00); // the cell XF: locked, parent style XF 0
    // These become XFs 16 to 20 in this order, the indices the STYLE records below refer to.
    const std::uint16_t numberStyleFormats[5] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
    for (std::uint16_t format : numberStyleFormats)
        xls::putXf(out, 0, format, kStyleXf, 0xF8);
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
    xls::putBof(out, xls::kBofWorkbookGlobals);
    xls::putCodepage(out);
    xls::putWindow1(out);
    xls::putDateMode(out);
    putStyleTable(out);
    // Returns where the sheet's stream offset sits, which is filled in once the globals are
    // complete.
    std::size_t sheetOffsetAt = xls::putBoundSheet(out, kSpreadsheetSheetName);
    xls::putSharedStrings(out, 0, strings.inOrder, strings.totalCount);
    xls::putEof(out);
    // Patched after EOF, so the offset equals the full length of the globals, where the worksheet
    // substream begins because it is written right after them.
    xls::patchU32(out, sheetOffsetAt, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::string sheetHead(const SpreadsheetStore& store, const SpreadsheetSheetLayout& layout) {
    std::string out;
    xls::putBof(out, xls::kBofWorksheet);
    xls::putSetup(out, layout.orientation == SpreadsheetOrientation::Landscape);
    xls::putDefColWidth(out, 8);
    // Columns past the format's limit are dropped, and widths of zero or less keep the default
    // width.
    std::size_t columns = std::min<std::size_t>(layout.columnWidths.size(), kXlsMaxColumns);
    for (std::size_t i = 0; i < columns; ++i)
        if (layout.columnWidths[i] > 0)
            xls::putColInfo(out, static_cast<std::uint16_t>(i), layout.columnWidths[i]);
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
    while (cursor.next(cell)) {
        // The store counts rows and columns from 1 and the records count from 0: store cell (1, 1)
        // is written at (0, 0).
        auto row = static_cast<std::uint16_t>(cell.row - 1);
        auto column = static_cast<std::uint16_t>(cell.column - 1);
        switch (cell.kind) {
        // Empty cells write no record.
        case SpreadsheetCellKind::Null:
            break;
        case SpreadsheetCellKind::Integer:
            xls::putInteger(out, row, column, kCellXf, cell.integer);
            break;
        case SpreadsheetCellKind::Double:
            xls::putNumber(out, row, column, kCellXf, cell.number);
            break;
        case SpreadsheetCellKind::String:
            // The lookup finds the text because collectStrings entered every string of the same
            // store.
            xls::putLabelSst(out, row, column, kCellXf, strings.index.find(cell.text)->second);
            break;
        }
        if (out.size() >= kFlushSize) {
            writer.write(out);
            out.clear();
        }
    }
    // Writes whatever is left after the last flush, possibly nothing.
    writer.write(out);
}

std::string sheetTail() {
    std::string out;
    xls::putWindow2(out);
    xls::putEof(out);
    return out;
}

// Commas go in from the right every three digits: 65536 has five digits, so one goes in at
// position 2, giving "65,536", and the next position, -1, stops the loop.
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
    // Rows are checked before columns, so a sheet over both limits is refused for its rows.
    if (rowCount > kXlsMaxRows)
        refuse("the sheet has " + withThousands(rowCount) + " rows, but the format holds at most " +
               withThousands(kXlsMaxRows) + " rows");
    if (columnCount > kXlsMaxColumns)
        refuse("the sheet has " + withThousands(columnCount) +
               " columns, but the format holds at most " + withThousands(kXlsMaxColumns) +
               " columns");
}

void writeXlsWorkbook(const SpreadsheetAtomicFile& file, const SpreadsheetStore& store,
                      const SpreadsheetSheetLayout& layout) {
    SharedStrings strings;
    // Strings are collected before the writer starts, since their table precedes the cells in the
    // stream.
    collectStrings(store, strings);
    XlsCompoundFileWriter writer(file);
    writer.write(globalsSubstream(strings));
    writer.write(sheetHead(store, layout));
    writeCells(writer, store, strings);
    writer.write(sheetTail());
    writer.finish();
}
