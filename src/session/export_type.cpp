/*
 * Maps export formats to type names and file extensions through one constant table, which every
 * lookup searches from its first entry. Name and extension matches ignore letter case, the first
 * matching entry wins, and the name list follows the table's order.
 */
#include "session/export_type.h"

#include "base/ascii_text.h"

#include <array>

namespace {

// One export type: its name, its format and up to three extensions, padded with empty views that
// exportFormatOfFileName() skips.
struct ExportType {
    std::string_view name;
    TExportFormat format;
    std::array<std::string_view, 3> extensions; // with the dot; "" fills up
};

// In the order of the save dialog's file types.
constexpr std::array<ExportType, ExportFormatCount> kExportTypes = {{
    {"word", TExportFormat::efWord, {".doc", ".docx", ".rtf"}},
    {"excel", TExportFormat::efExcel, {".xls", ".xlsx", ""}},
    {"html", TExportFormat::efHTML, {".htm", ".html", ""}},
    {"csv", TExportFormat::efCSV, {".csv", ".txt", ""}},
    {"xml", TExportFormat::efXML, {".xml", "", ""}},
}};

} // namespace

// Only '/' separates path components, so a backslash stays part of the base name. Examples:
// "a.b/c" gives "" (no dot in "c"), "x.tar.csv" gives ".csv", and ".xlsx" gives "" because its dot
// is at position 0.
std::string_view fileNameExtension(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return base.substr(dot);
}

std::optional<TExportFormat> exportFormatOfTypeName(std::string_view typeName) {
    for (const ExportType& type : kExportTypes)
        if (equalsIgnoreCase(type.name, typeName))
            return type.format;
    return std::nullopt;
}

std::optional<TExportFormat> exportFormatOfFileName(std::string_view fileName) {
    const std::string_view extension = fileNameExtension(fileName);
    if (extension.empty())
        return std::nullopt;
    for (const ExportType& type : kExportTypes)
        for (std::string_view known : type.extensions)
            if (!known.empty() && equalsIgnoreCase(known, extension))
                return type.format;
    return std::nullopt;
}

std::string exportTypeName(TExportFormat format) {
    for (const ExportType& type : kExportTypes)
        if (type.format == format)
            return std::string(type.name);
    // A format missing from the table gets an empty name.
    return {};
}

std::string exportTypeNameList() {
    std::string list;
    for (std::size_t i = 0; i < kExportTypes.size(); ++i) {
        // The last separator is " or " and every earlier one ", ", so the five entries give "word,
        // excel, html, csv or xml"; one entry would give just its name.
        if (i > 0)
            list += i + 1 == kExportTypes.size() ? " or " : ", ";
        list += kExportTypes[i].name;
    }
    return list;
}
