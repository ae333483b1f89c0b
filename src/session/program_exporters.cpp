/*
 * Builds the program's exporter registry and maps each TExportFormat to its dialog name, its
 * not-available message and whether it streams or saves whole files.
 */
#include "session/program_exporters.h"

#include "export/automation/office_export_classes.h"
#include "export/csv_export.h"
#include "export/html_export.h"
#include "export/xml/xml_export.h"

TExportClassRegistry programExportClasses(AutomationRegistry& documentServers) {
    TExportClassRegistry registry;
    // The Word and Excel exporters come from registerOfficeExportClasses, which receives the
    // document servers. The other three formats are registered here.
    registerOfficeExportClasses(registry, documentServers);
    registry.registerClass(TExportFormat::efHTML, exportClassOf<TDBGridHTMLExport>());
    registry.registerClass(TExportFormat::efCSV, exportClassOf<TDBGridCSVExport>());
    registry.registerClass(TExportFormat::efXML, exportClassOf<TDBGridXMLExport>());
    return registry;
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
    // Any value not listed above gets an empty name.
    return {};
}

std::string exportNotAvailableMessage(TExportFormat format) {
    return "The " + exportFormatName(format) + " export is not available in this program";
}

StagedTarget::Output exportOutputOf(TExportFormat format) {
    switch (format) {
    case TExportFormat::efWord:
    case TExportFormat::efExcel:
        return StagedTarget::Output::WholeFile;
    case TExportFormat::efHTML:
    case TExportFormat::efCSV:
    case TExportFormat::efXML:
        return StagedTarget::Output::Streams;
    }
    // Any value not listed is treated as a whole-file format, which StagedTarget only lets write
    // regular files.
    return StagedTarget::Output::WholeFile;
}
