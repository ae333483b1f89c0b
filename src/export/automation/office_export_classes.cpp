#include "export/automation/office_export_classes.h"

#include "export/automation/excel_export.h"
#include "export/automation/word_export.h"

namespace {

// The class reference of exporter class T on the servers of `servers`.
template <class T> TDBGridExportClass officeExportClass(AutomationRegistry& servers) {
    return [&servers](TComponent* owner) -> std::unique_ptr<TCustomDBGridExport> {
        return std::make_unique<T>(owner, servers);
    };
}

} // namespace

void registerOfficeExportClasses(TExportClassRegistry& classes, AutomationRegistry& servers) {
    classes.registerClass(TExportFormat::efWord, officeExportClass<TDBGridWordExport>(servers));
    classes.registerClass(TExportFormat::efExcel, officeExportClass<TDBGridExcelExport>(servers));
}
