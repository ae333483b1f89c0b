#include "export/automation/excel_address.h"

#include <algorithm>

std::string excelColumnLetters(int column) {
    if (column <= 26)
        return std::string(1, static_cast<char>(64 + column));
    // Past ZZ the first character runs on behind 'Z'; it stops at '`', the
    // last character before the lower-case letters, which the spreadsheet
    // would read as column letters of another cell ("pA1" for column 1249
    // is column PA).
    const int first = std::min(64 + (column - 1) / 26, int{'`'});
    std::string letters(1, static_cast<char>(static_cast<unsigned char>(first)));
    letters += static_cast<char>(65 + (column - 1) % 26);
    return letters;
}

std::string excelCellAddress(int column, int row) {
    return excelColumnLetters(column) + std::to_string(row);
}
