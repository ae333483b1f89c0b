#pragma once

#include "export/export_class.h"

class AutomationRegistry;

// Registers TDBGridWordExport (efWord) and TDBGridExcelExport (efExcel) in
// `classes`. Exporters made through it reach "Word.Application" and
// "Excel.Application" in `servers`, which is not owned and REQUIRES: outlives
// every exporter made (the program hands in its built-in servers, see
// export/office/builtin_servers.h).
void registerOfficeExportClasses(TExportClassRegistry& classes, AutomationRegistry& servers);
