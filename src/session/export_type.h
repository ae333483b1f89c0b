#pragma once

#include "export/export_class.h"

#include <optional>
#include <string>
#include <string_view>

// The export types and the file extensions that imply them: the batch
// mode's --type names, the format a name implies when no type is given,
// and the format a name typed in the window's save dialog asks for.
//
//   type    format   extensions (letter case ignored)
//   word    efWord   .doc .docx .rtf
//   excel   efExcel  .xls .xlsx
//   html    efHTML   .htm .html
//   csv     efCSV    .csv .txt
//   xml     efXML    .xml

// The format of a type name ("word", "Excel", ...; letter case ignored);
// nullopt for any other text.
std::optional<TExportFormat> exportFormatOfTypeName(std::string_view typeName);

// The extension of the name's last path component, dot included (".csv");
// empty when it has none. A leading dot (".xlsx" as a whole name) is no
// extension.
std::string_view fileNameExtension(std::string_view fileName);

// The format that the extension of fileName implies; nullopt when the name
// has no extension or one of no format.
std::optional<TExportFormat> exportFormatOfFileName(std::string_view fileName);

// The lower-case type name of a format ("word", "excel", ...).
std::string exportTypeName(TExportFormat format);

// "word, excel, html, csv or xml", for messages and the help text.
std::string exportTypeNameList();
