#include "office_export_classes.h"

#include "excel_export.h"
#include "word_export.h"

void registerOfficeExportClasses(TExportClassRegistry& registry) {
    registry.registerClass(TExportFormat::efWord, exportClassOf<TDBGridWordExport>());
    registry.registerClass(TExportFormat::efExcel, exportClassOf<TDBGridExcelExport>());
}
