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
// A name with an extension of an export format (.csv .txt .htm .html .xml
// .doc .rtf .docx .xls .xlsx, letter case ignored; session/export_type.h,
// the batch mode's table) exports that format, whatever type is chosen:
// "b.html" under "CSV" is an HTML page. The save dialog gives any other
// name the chosen type's extension ("b" and "b.2024" under "CSV" become
// "b.csv" and "b.2024.csv"). A name that still has no known extension (a
// caller that skipped the dialog) exports the chosen type: the Word and
// Excel servers pick their file format by the extension of the name they
// save to, so those types then export through a name with the type's
// extension (documentExtensionOfFilterIndex) that replaces the chosen file.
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

// The extension of a file type's first pattern, without the dot ("htm" for
// "HTML (*.htm;*.html)"); empty for an index outside 1..7.
std::string extensionOfFilterIndex(int filterIndex);

// The name the save dialog saves under when the user confirms `typed` with
// file type `filterIndex`: unchanged when it has an export format's
// extension, else with the type's extension appended (a trailing dot
// dropped first).
std::string completedExportFileName(const std::string& typed, int filterIndex);

// What an export to a name confirmed in the save dialog writes.
struct ExportChoice {
    TExportFormat format;
    // The extension the document servers save under; empty: the name's own.
    std::string writeExtension;
    // The file type that goes with the name, proposed by the next dialog.
    int filterIndex = 1;
};

// The format the name's extension asks for, else the chosen type's (see
// above); nullopt for an index outside 1..7.
std::optional<ExportChoice> exportChoiceOf(const std::string& fileName, int filterIndex);

// The exporters, their names and the message of a missing one come from
// session/program_exporters.h.
