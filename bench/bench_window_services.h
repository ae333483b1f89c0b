#pragma once

// What the window benchmarks and the screenshot program hand the main window:
// no dialogs (nothing is asked), no desktop "open", errors printed on standard
// error, and the exporter list on the built-in document servers, as main()
// hands them in. The object must outlive the window made from services().

#include "app/error_report.h"
#include "app/file_dialogs.h"
#include "app/file_opener.h"
#include "app/main_window.h"
#include "export/automation/automation_registry.h"
#include "export/office/builtin_servers.h"
#include "session/program_exporters.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class BenchWindowServices {
public:
    MainWindowServices services(const std::string& workingFile,
                                std::vector<std::string> arguments = {}) {
        MainWindowServices services;
        services.workingFilePath = workingFile;
        services.arguments = std::move(arguments);
        services.fileDialogs = &m_dialogs;
        services.fileOpener = &m_opener;
        services.errorReporter = &m_reporter;
        services.exportClasses = programExportClasses(m_documentServers);
        return services;
    }

private:
    class NoDialogs : public FileDialogs {
    public:
        std::optional<std::string> openFileName() override { return std::nullopt; }
        bool executeSave(SaveDialogSettings&) override { return false; }
    };
    class NoOpener : public FileOpener {
    public:
        void open(const std::string&, FailureHandler) override {}
    };
    class PrintingReporter : public ErrorReporter {
    public:
        void report(const std::string& message) override {
            std::fprintf(stderr, "error: %s\n", message.c_str());
        }
    };

    NoDialogs m_dialogs;
    NoOpener m_opener;
    PrintingReporter m_reporter;
    AutomationRegistry m_documentServers = builtInServerRegistry();
};
