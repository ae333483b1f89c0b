#pragma once

#include "export/export_class.h"
#include "session/program_exporters.h"

#include <optional>
#include <string>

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

// The exporters, their names and the message of a missing one come from
// session/program_exporters.h.
