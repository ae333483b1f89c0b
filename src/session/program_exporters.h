#pragma once

#include "export/export_class.h"
#include "session/staged_target.h"

#include <string>

class AutomationRegistry;
class TCustomDBGridExport;

// The exporters of the program, in one place for the window, the batch mode
// and the tests:
//
//   format   exporter             name shown   output
//   efWord   TDBGridWordExport    "MS Word"    whole file (.doc RTF, .docx)
//   efExcel  TDBGridExcelExport   "MS Excel"   whole file (.xls, .xlsx)
//   efHTML   TDBGridHTMLExport    "HTML"       stream
//   efCSV    TDBGridCSVExport     "CSV"        stream (the session sets the comma)
//   efXML    TDBGridXMLExport     "XML"        stream
//
// The Word and Excel exporters reach their document servers in
// `documentServers` (not owned; REQUIRES: outlives every exporter made; main()
// and the batch mode hand in the built-in servers, tests a recording server).
TExportClassRegistry programExportClasses(AutomationRegistry& documentServers);

// The name of a format as the save dialog shows it ("MS Word", "HTML", ...).
std::string exportFormatName(TExportFormat format);

// The message of an export whose format has no exporter in this program.
std::string exportNotAvailableMessage(TExportFormat format);

// What the format writes to: CSV, HTML and XML stream and may go to a device
// or a pipe; Word and Excel save whole files.
StagedTarget::Output exportOutputOf(TExportFormat format);
