// Fuzz entries of the exports: the cell addresses that the Excel export
// spells and the built-in spreadsheet server reads.

#include "export/automation/excel_address.h"
#include "export/office/spreadsheet/excel_server.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"

#include <string>
#include <string_view>

using namespace fuzz;

namespace {

// The address of (column, row): column letters A..Z, AA..ZZ, then the row.
std::string spelled(int column, int row) {
    std::string letters;
    if (column > 26)
        letters.push_back(static_cast<char>('A' + (column - 1) / 26 - 1));
    letters.push_back(static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(row);
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

void fuzzCellAddress(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<ExcelCellAddress> address = parseExcelCellAddress(text);

    // The form: one or two letters, then a row number without leading zeros.
    std::size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters]))
        ++letters;
    const std::string_view digits = text.substr(letters);
    bool wellFormed = letters >= 1 && letters <= 2 && !digits.empty() && digits.size() <= 7 &&
                      digits.front() != '0';
    for (const char c : digits)
        wellFormed = wellFormed && c >= '0' && c <= '9';
    const bool inRange = wellFormed && std::stol(std::string(digits)) <= 1048576;
    check(address.has_value() == inRange,
          message("'", shown(text), "' is ", address ? "accepted" : "refused"));
    if (!address)
        return;

    check(address->column >= 1 && address->column <= 26 + 26 * 26 && address->row >= 1 &&
              address->row <= 1048576,
          message("'", shown(text), "' gives column ", address->column, " row ", address->row));
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    check(spelled(address->column, address->row) == upper,
          message("'", shown(text), "' spells back as ", spelled(address->column, address->row)));
    check(excelCellAddress(address->column, address->row) == upper,
          message("the export spells '", shown(text), "' as ",
                  excelCellAddress(address->column, address->row)));
}

void fuzzExportedCellAddress(const std::uint8_t* data, std::size_t size) {
    // Column and row from six bytes, beyond the sheet's limits on purpose.
    FuzzInput input(data, size);
    int column = 0;
    int row = 0;
    for (int i = 0; i < 3; ++i)
        column = column * 256 + input.takeByte();
    for (int i = 0; i < 3; ++i)
        row = row * 256 + input.takeByte();
    column = 1 + column % 20000;
    row = 1 + row % 2000000;

    // What the export spells, the server reads back exactly, or refuses when
    // the cell lies outside the sheet; it never takes it for another cell.
    const std::string address = excelCellAddress(column, row);
    const std::optional<ExcelCellAddress> parsed = parseExcelCellAddress(address);
    if (column <= excelLastColumn && row <= 1048576)
        check(parsed && parsed->column == column && parsed->row == row,
              message("column ", column, " row ", row, " spelled ", shown(address),
                      " reads otherwise"));
    else
        check(!parsed, message("column ", column, " row ", row, " spelled ", shown(address),
                               " is taken for column ", parsed->column, " row ", parsed->row));
}
