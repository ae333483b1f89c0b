#pragma once

#include "export/export_class.h"

#include <optional>
#include <string>

class AutomationRegistry;

// The export command's file types, in the order of the save dialog's filter
// (filter index 1 to 5):
//
//   index  type shown              format   exporter
//   1      MS Word (*.doc)         efWord   TDBGridWordExport
//   2      MS Excel (*.xls)        efExcel  TDBGridExcelExport
//   3      HTML (*.htm;*.html)     efHTML   TDBGridHTMLExport
//   4      CSV (*.csv;*.txt)       efCSV    TDBGridCSVExport (comma separated)
//   5      XML files (*.xml)       efXML    TDBGridXMLExport
//
// The type chosen decides the format, not the file name's extension.
inline constexpr const char* ExportFilter =
    "MS Word (*.doc)|*.doc|MS Excel (*.xls)|*.xls|HTML (*.htm;*.html)|*.htm;*.html|"
    "CSV (*.csv;*.txt)|*.csv;*.txt|XML files (*.xml)|*.xml";
inline constexpr const char* ExportDefaultFileName = "DBGridExport.doc";
inline constexpr const char* ExportDefaultExt = "doc";

// The format of a filter index; nullopt for an index outside 1..5.
std::optional<TExportFormat> exportFormatOfFilterIndex(int filterIndex);

// The name of a format as the save dialog shows it ("MS Word", "HTML", ...).
std::string exportFormatName(TExportFormat format);

// The message of an export whose format has no exporter in this program.
std::string exportNotAvailableMessage(TExportFormat format);

// The exporters this program has, registered by format; the Word and Excel
// ones reach their servers in documentServers, which REQUIRES: outlives every
// exporter made (main() owns it, with the built-in servers registered).
TExportClassRegistry programExportClasses(AutomationRegistry& documentServers);
