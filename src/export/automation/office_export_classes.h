#pragma once

#include "export/export_class.h"

// Registers TDBGridWordExport (efWord) and TDBGridExcelExport (efExcel) in
// `registry`. Exporters made through it use the process's registry of
// built-in document servers.
void registerOfficeExportClasses(TExportClassRegistry& registry);
