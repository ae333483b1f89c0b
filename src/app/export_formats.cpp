/*
 * Maps save-dialog filter indexes to formats and extensions, and settles what a confirmed name
 * exports. The filter string is parsed once into a static list that extensionOfFilterIndex and
 * filterIndexOfExtension share, both counting from 1. completedExportFileName and exportChoiceOf
 * ask exportFormatOfFileName first, so a known extension beats the chosen type.
 */
#include "app/export_formats.h"

#include "app/file_dialogs.h"
#include "base/ascii_text.h"
#include "session/export_type.h"

#include <vector>

std::optional<TExportFormat> exportFormatOfFilterIndex(int filterIndex) {
    switch (filterIndex) {
    case 1:
        return TExportFormat::efWord;
    case 2:
        return TExportFormat::efExcel;
    case 3:
        return TExportFormat::efHTML;
    case 4:
        return TExportFormat::efCSV;
    case 5:
        return TExportFormat::efXML;
    case 6:
        return TExportFormat::efWord;
    case 7:
        return TExportFormat::efExcel;
    default:
        return std::nullopt;
    }
}

std::string documentExtensionOfFilterIndex(int filterIndex) {
    switch (filterIndex) {
    case 1:
        return ".doc";
    case 2:
        return ".xls";
    case 6:
        return ".docx";
    case 7:
        return ".xlsx";
    default:
        return {};
    }
}

namespace {

// The file types of the save dialog, parsed once.
const std::vector<FileFilter>& exportFilters() {
    static const std::vector<FileFilter> filters = parseFileFilter(ExportFilter);
    return filters;
}

// The first file type whose patterns name `extension` ("*" + extension),
// letter case ignored; 0 when none does.
int filterIndexOfExtension(const std::string& extension) {
    const std::vector<FileFilter>& filters = exportFilters();
    for (std::size_t i = 0; i < filters.size(); ++i)
        for (const std::string& pattern : filters[i].patterns)
            if (pattern.size() == extension.size() + 1 && pattern[0] == '*' &&
                equalsIgnoreCase(std::string_view(pattern).substr(1), extension))
                return int(i) + 1;
    return 0;
}

} // namespace

std::string extensionOfFilterIndex(int filterIndex) {
    const std::vector<FileFilter>& filters = exportFilters();
    if (filterIndex < 1 || filterIndex > int(filters.size()) ||
        filters[std::size_t(filterIndex - 1)].patterns.empty())
        return {};
    const std::string& pattern = filters[std::size_t(filterIndex - 1)].patterns.front();
    const std::size_t dot = pattern.rfind('.');
    // For "*.htm" the text after the last dot gives "htm"; a pattern without a dot gives an empty
    // extension.
    return dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
}

std::string completedExportFileName(const std::string& typed, int filterIndex) {
    // A name whose extension already names a format is kept as typed, even when the chosen type
    // differs.
    if (typed.empty() || exportFormatOfFileName(typed))
        return typed;
    const std::string extension = extensionOfFilterIndex(filterIndex);
    if (extension.empty())
        return typed;
    std::string name = typed;
    // Dropping one trailing dot turns "b." under CSV into "b.csv" instead of "b..csv".
    if (name.back() == '.')
        name.pop_back();
    return name + '.' + extension;
}

std::optional<ExportChoice> exportChoiceOf(const std::string& fileName, int filterIndex) {
    const std::optional<TExportFormat> chosen = exportFormatOfFilterIndex(filterIndex);
    if (!chosen)
        return std::nullopt;
    const std::optional<TExportFormat> named = exportFormatOfFileName(fileName);
    // No known extension: the chosen type's format, plus the server extension that only the Word
    // and Excel types have.
    if (!named)
        return ExportChoice{*chosen, documentExtensionOfFilterIndex(filterIndex), filterIndex};
    // The name's own extension decides; the dialog next proposes the type
    // that lists it (".rtf" is listed by none: a Word type stays chosen).
    int index = filterIndexOfExtension(std::string(fileNameExtension(fileName)));
    // A format extension that no pattern lists, such as ".rtf": "a.rtf" under Word 2007 keeps
    // index 6, while under CSV it proposes 1.
    if (index == 0)
        index = *named == *chosen ? filterIndex : 1;
    return ExportChoice{*named, std::string(), index};
}
