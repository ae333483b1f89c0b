/*
 * Works out from a target file name which sheet format it will have and how many data rows such a
 * sheet holds besides the title row, and words the message for a table that exceeds them. Only a
 * final extension of exactly .xls, in any case, selects the older format; every other name,
 * including one with no extension, counts as .xlsx.
 */
#include "export/automation/excel_sheet_limits.h"

#include "base/ascii_text.h"

namespace {

// Rows per sheet, including the title row; excelMaxDataRows subtracts one.
constexpr std::uint64_t kXlsSheetRows = 65536;
constexpr std::uint64_t kXlsxSheetRows = 1048576;

// The last part of a path, after its last '/'.
std::string baseName(const std::string& fileName) {
    // Only '/' separates, so a backslash stays part of the base name.
    const auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace

ExcelFileFormat excelFileFormat(const std::string& fileName) {
    const std::string name = baseName(fileName);
    const auto dot = name.find_last_of('.');
    // Only a four-character extension can be .xls, so .xlsx or .x fall to Xlsx. Example:
    // report.XLS gives Xls; a.b/c has base name c, no dot, and gives Xlsx.
    if (dot == std::string::npos || name.size() - dot != 4)
        return ExcelFileFormat::Xlsx;
    return equalsIgnoreCase(std::string_view(name).substr(dot), ".xls") ? ExcelFileFormat::Xls
                                                                        : ExcelFileFormat::Xlsx;
}

std::uint64_t excelMaxDataRows(ExcelFileFormat format) {
    // 65,535 data rows for .xls, 1,048,575 for .xlsx.
    return (format == ExcelFileFormat::Xls ? kXlsSheetRows : kXlsxSheetRows) - 1;
}

std::string groupedThousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three:
        // 1048575 becomes 1,048,575; 999 stays 999.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::optional<std::string> excelRowLimitMessage(const std::string& fileName, std::uint64_t rowCount,
                                                bool moreThan) {
    const ExcelFileFormat format = excelFileFormat(fileName);
    const std::uint64_t maxRows = excelMaxDataRows(format);
    // A count exactly at the maximum still fits.
    if (rowCount <= maxRows)
        return std::nullopt;
    const bool xls = format == ExcelFileFormat::Xls;
    // With moreThan, only the passing of the limit is reported, not the count: "The table has more
    // than 65,535 rows; an .xls sheet holds 65,535 besides the title row: choose Excel 2007
    // (*.xlsx) or CSV".
    return std::string("The table has ") +
           (moreThan ? "more than " + groupedThousands(maxRows) : groupedThousands(rowCount)) +
           " rows; " + (xls ? "an .xls" : "an .xlsx") + " sheet holds " +
           groupedThousands(maxRows) + " besides the title row: choose " +
           (xls ? "Excel 2007 (*.xlsx) or CSV" : "CSV");
}
