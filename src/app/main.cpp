// trelm-viewer: the price-list viewer's program entry. The command line is
// read first (cli/run_command_line.h): --help, --version and the batch mode
// (--export) run without a window; otherwise every argument names a price
// list to import at start-up, once the
// window shows.

#include "app/application.h"
#include "app/export_formats.h"
#include "app/locale_settings.h"
#include "app/main_window.h"
#include "app/qt_clipboard.h"
#include "app/ui_translations.h"
#include "app/window_settings.h"
#include "app/window_start.h"
#include "app/working_file_location.h"
#include "cli/number_locale.h"
#include "cli/run_command_line.h"
#include "db/format_settings.h"
#include "export/automation/automation_registry.h"
#include "export/office/builtin_servers.h"
#include "session/program_exporters.h"

#include <QFile>
#include <QLocale>
#include <iostream>

int main(int argc, char** argv) {
    if (const std::optional<int> exitCode = runCommandLine(argc, argv, std::cout, std::cerr))
        return *exitCode;

    TApplication application(argc, argv);
    // German for a German user, before the first window (ui_translations.h).
    const UiTranslations translations;
    setFormatSettings(formatSettingsFromLocale(QLocale::system()));
    // The toolkit knows more locales than the C library has installed: it
    // falls back to the decimal point only for a name it does not know.
    if (QLocale::system().language() == QLocale::C)
        if (const std::string warning = uninstalledLocaleWarning(); !warning.empty())
            std::cerr << "trelm-viewer: " << warning << '\n';
    QtClipboard clipboard;
    setClipboard(&clipboard);

    // The Word and Excel exports' servers, for the window's whole life.
    AutomationRegistry documentServers = builtInServerRegistry();

    // Held until the window is gone: a second window works on its own file.
    const WorkingFileLock workingFileLock = WorkingFileLock::acquire(defaultWorkingFilePath());
    MainWindowServices services;
    services.workingFilePath = workingFileLock.path();
    services.workingFileNote = workingFileNote(workingFileLock);
    // The price lists are imported once the window shows (window_start.h).
    std::vector<std::string> priceLists(argv + 1, argv + argc);
    services.exportClasses = programExportClasses(documentServers);

    int result = 0;
    {
        TFORM_TRELMIMPORT window(std::move(services));
        // The layout, folders and choices of the last run (window_settings.h).
        auto* settings = new WindowSettings(window);
        settings->restore();
        showThenImport(window, std::move(priceLists));
        result = application.exec();
        settings->save();
    }
    setClipboard(nullptr);
    return result;
}
