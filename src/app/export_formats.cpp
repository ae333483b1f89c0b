#include "app/export_formats.h"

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
