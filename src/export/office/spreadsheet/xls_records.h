#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writers of the BIFF8 records an .xls workbook stream is made of. Each
// appends one complete record to `out`:
//   id    2 bytes   record type
//   size  2 bytes   body length, at most 8224 (longer data continues in
//                   CONTINUE records, which only the SST needs here)
//   body  `size` bytes
// All numbers are little-endian. Rows and columns are 0-based in records.
// Texts are Windows-1252 bytes, stored as 8-bit "compressed" Unicode when
// every character is Latin-1, else as UTF-16LE.

namespace xls {

constexpr std::uint16_t kMaxRecordBody = 8224;

enum RecordId : std::uint16_t {
    kDimensions = 0x0200,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kPane = 0x0041,
    kCodepage = 0x0042,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kBoundSheet = 0x0085,
    kSetup = 0x00A1,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kNumber = 0x0203,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kStyle = 0x0293,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// BOF substream types.
constexpr std::uint16_t kBofWorkbookGlobals = 0x0005;
constexpr std::uint16_t kBofWorksheet = 0x0010;

// BOF: version 0x0600 (BIFF8), substream type, build 0x0DBB, year 0x07CC,
// file history flags 0, lowest BIFF version 6.
void putBof(std::string& out, std::uint16_t substreamType);
void putEof(std::string& out);
// CODEPAGE: 1200, the texts are Unicode.
void putCodepage(std::string& out);
// WINDOW1: the workbook window; one sheet selected, the first active.
void putWindow1(std::string& out);
// DATEMODE: 0, dates count from 1900.
void putDateMode(std::string& out);
// FONT: height in twips, weight 400 (700 when bold), automatic colour, the
// name as a short Unicode string (1-byte length, flags, characters). Font
// index 4 does not exist: the fifth FONT record is index 5.
void putFont(std::string& out, std::uint16_t heightTwips, std::string_view name, bool bold = false);
// FORMAT: number-format index and its format text (2-byte length, flags, text).
void putFormat(std::string& out, std::uint16_t index, std::string_view format);
// XF: font index, format index, protection/type/parent word, bottom-aligned,
// the attribute-used flags, no borders, the automatic pattern colours.
void putXf(std::string& out, std::uint16_t font, std::uint16_t format, std::uint16_t typeAndParent,
           std::uint8_t usedAttributes);
// STYLE of a built-in style: XF index | 0x8000, the built-in style id, level 0xFF.
void putStyle(std::string& out, std::uint16_t xfIndex, std::uint8_t builtInId);
// BOUNDSHEET of a visible worksheet. Returns the position in `out` of its
// 4-byte stream offset of the sheet's BOF, to be patched once known.
std::size_t putBoundSheet(std::string& out, std::string_view name);

// SST (shared string table) with as many CONTINUE records as it needs, then
// EXTSST. Header: total string cells (4), unique strings (4); then each
// string: characters (2), flags (1: bit 0 set = 16-bit characters), the
// characters. A string never starts with less than its header and one
// character left in a record; a string cut between two records goes on in
// the next CONTINUE after one flags byte. EXTSST: strings per bucket (2,
// at least 8, at most 128 buckets), then per bucket the stream offset of its
// first string (4), that string's offset in its record counted from the
// record header (2), 0 (2).
// `streamOffset` is the stream position of out.begin(), so that out.size()
// plus it is the position of the next byte.
void putSharedStrings(std::string& out, std::uint64_t streamOffset,
                      const std::vector<std::string_view>& strings, std::uint32_t totalCount);

// SETUP: A4 paper, 100 %, the orientation bit (bit 1 set = portrait) valid
// (bit 2 clear), 600 dpi, 0.5 inch header and footer margins, one copy.
void putSetup(std::string& out, bool landscape);
// DEFCOLWIDTH: the default width in characters.
void putDefColWidth(std::string& out, std::uint16_t characters);
// COLINFO of one column: width in 1/256 of a character, XF 15.
void putColInfo(std::string& out, std::uint16_t column, double widthCharacters);
// DIMENSIONS: first used row, last used row + 1 (4 bytes each), first used
// column, last used column + 1 (2 bytes each), 0. All 0 for an empty sheet.
void putDimensions(std::string& out, std::uint32_t rowCount, std::uint16_t columnCount);
// WINDOW2 of the active worksheet: grid lines, headers and zeros shown,
// selected, normal view at 100 %; `frozenPanes`: panes frozen (a PANE
// record follows).
void putWindow2(std::string& out, bool frozenPanes = false);
// PANE of frozen rows: no columns, `rows` rows above the split, the first
// row below it visible, the lower pane (2) active.
void putFrozenRows(std::string& out, std::uint16_t rows);

// The cell records: row (2), column (2), XF index (2), then
//   LABELSST  the string's index in the SST (4)
//   RK        an integer of 30 bits shifted left by 2, with bit 1 set (4)
//   NUMBER    an IEEE double (8)
void putLabelSst(std::string& out, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                 std::uint32_t index);
void putNumber(std::string& out, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
               double value);
// RK when the integer fits 30 bits, else NUMBER.
void putInteger(std::string& out, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                std::int32_t value);

void patchU32(std::string& out, std::size_t position, std::uint32_t value);

} // namespace xls
