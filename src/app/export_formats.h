#pragma once

#include "export/export_class.h"
#include "session/program_exporters.h"

#include <optional>
#include <string>

// The export command's file types, in the order of the save dialog's filter
// (filter index 1 to 7):
//
//   index  type shown              format   exporter
//   1      MS Word (*.doc)         efWord   TDBGridWordExport
//   2      MS Excel (*.xls)        efExcel  TDBGridExcelExport
//   3      HTML (*.htm;*.html)     efHTML   TDBGridHTMLExport
//   4      CSV (*.csv;*.txt)       efCSV    TDBGridCSVExport (comma separated)
//   5      XML files (*.xml)       efXML    TDBGridXMLExport
//   6      MS Word 2007 (*.docx)   efWord   TDBGridWordExport, Office Open XML
//   7      MS Excel 2007 (*.xlsx)  efExcel  TDBGridExcelExport, Office Open XML
//
// The type chosen decides the format, not the file name's extension: the
// Word and Excel servers pick their file format by the extension of the
// name they save to, so these four types export through a name with the
// type's extension (documentExtensionOfFilterIndex) that then replaces the
// chosen file.
inline constexpr const char* ExportFilter =
    "MS Word (*.doc)|*.doc|MS Excel (*.xls)|*.xls|HTML (*.htm;*.html)|*.htm;*.html|"
    "CSV (*.csv;*.txt)|*.csv;*.txt|XML files (*.xml)|*.xml|"
    "MS Word 2007 (*.docx)|*.docx|MS Excel 2007 (*.xlsx)|*.xlsx";
inline constexpr const char* ExportDefaultFileName = "DBGridExport.doc";
inline constexpr const char* ExportDefaultExt = "doc";

// The format of a filter index; nullopt for an index outside 1..7.
std::optional<TExportFormat> exportFormatOfFilterIndex(int filterIndex);

// The extension (".doc", ".xls", ".docx", ".xlsx") under which the document
// server of a Word or Excel type must save; empty for the other types.
std::string documentExtensionOfFilterIndex(int filterIndex);

// The exporters, their names and the message of a missing one come from
// session/program_exporters.h.
