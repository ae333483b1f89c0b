#include "app/export_formats.h"

#include "export/automation/office_export_classes.h"
#include "export/csv_export.h"
#include "export/html_export.h"
#include "export/xml/xml_export.h"
#include "office_export_classes.h"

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

std::string exportFormatName(TExportFormat format) {
    switch (format) {
    case TExportFormat::efWord:
        return "MS Word";
    case TExportFormat::efExcel:
        return "MS Excel";
    case TExportFormat::efHTML:
        return "HTML";
    case TExportFormat::efCSV:
        return "CSV";
    case TExportFormat::efXML:
        return "XML";
    }
    return {};
}

std::string exportNotAvailableMessage(TExportFormat format) {
    return "The " + exportFormatName(format) + " export is not available in this program";
}

TExportClassRegistry programExportClasses() {
    TExportClassRegistry registry;
    // Word and Excel through the built-in document servers.
    registerOfficeExportClasses(registry);
    registerOfficeExportClasses(registry);
    registry.registerClass(TExportFormat::efHTML, exportClassOf<TDBGridHTMLExport>());
    registry.registerClass(TExportFormat::efCSV, exportClassOf<TDBGridCSVExport>());
    registry.registerClass(TExportFormat::efXML, exportClassOf<TDBGridXMLExport>());
    return registry;
}
