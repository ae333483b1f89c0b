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
    default:
        return std::nullopt;
    }
}
