#pragma once

// Fakes at the window's seams and a fixture that starts the main window on a
// temporary directory.

#include "app/error_report.h"
#include "app/export_formats.h"
#include "app/file_dialogs.h"
#include "app/file_opener.h"
#include "app/main_window.h"
#include "app/working_file_error_dialog.h"
#include "export/automation/automation_registry.h"
#include "export/office/builtin_servers.h"
#include "import/price_list_import.h"
#include "price_list_generator.h"
#include "session/program_exporters.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::TempDir;

// Answers the window's dialogs from a script.
class ScriptedFileDialogs : public FileDialogs {
public:
    // The next open dialog returns `name` (nullopt: cancel).
    void answerOpen(std::optional<std::string> name) { m_open.push_back(std::move(name)); }
    // The next save dialog chooses `name` with file type `filterIndex`
    // (nullopt name: cancel).
    void answerSave(std::optional<std::string> name, int filterIndex = 1) {
        m_save.push_back({std::move(name), filterIndex});
    }

    std::optional<std::string> openFileName() override {
        ++openCalls;
        if (m_open.empty())
            return std::nullopt;
        auto answer = m_open.front();
        m_open.pop_front();
        return answer;
    }
    bool executeSave(SaveDialogSettings& dialog) override {
        ++saveCalls;
        proposed.push_back(dialog);
        if (m_save.empty() || !m_save.front().first) {
            if (!m_save.empty())
                m_save.pop_front();
            return false;
        }
        dialog.fileName = *m_save.front().first;
        dialog.filterIndex = m_save.front().second;
        m_save.pop_front();
        return true;
    }

    int openCalls = 0;
    int saveCalls = 0;
    // The settings each save dialog was shown with.
    std::vector<SaveDialogSettings> proposed;

private:
    std::deque<std::optional<std::string>> m_open;
    std::deque<std::pair<std::optional<std::string>, int>> m_save;
};

// Records the files asked to open; failNext makes the next request fail
// with that reason, the way the desktop's opener reports it later.
class RecordingFileOpener : public FileOpener {
public:
    void open(const std::string& fileName, FailureHandler onFailure) override {
        opened.push_back(fileName);
        if (failNext) {
            pendingFailures.push_back([onFailure, reason = *failNext] { onFailure(reason); });
            failNext.reset();
        }
    }
    // Lets the desktop's answers arrive.
    void answer() {
        auto failures = std::move(pendingFailures);
        pendingFailures.clear();
        for (auto& failure : failures)
            failure();
    }
    std::vector<std::string> opened;
    std::optional<std::string> failNext;
    std::vector<std::function<void()>> pendingFailures;
};

class RecordingErrorReporter : public ErrorReporter {
public:
    void report(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

// Answers the question about a working file that failed to load, and
// records what it was asked.
class ScriptedWorkingFileErrorDialog : public WorkingFileErrorDialog {
public:
    bool offerSetAside(const std::string& path, const std::string& error,
                       const std::string& asideName) override {
        asked.push_back({path, error, asideName});
        return answer;
    }
    struct Question {
        std::string path, error, asideName;
    };
    bool answer = false;
    std::vector<Question> asked;
};

class CountingWaitCursor : public WaitCursor {
public:
    void show() override { ++shown; }
    void restore() override { ++restored; }
    int shown = 0;
    int restored = 0;
};

// Writes a price list of `lines` generated articles and returns its path.
inline std::string writePriceList(const TempDir& dir, const std::string& name, int lines,
                                  std::uint64_t seed = 7) {
    const std::string path = dir.file(name);
    writePriceListFile(path, std::uint64_t(lines), seed, false);
    return path;
}

// Starts the main window over a temporary directory with recording fakes.
class WindowTest : public ::testing::Test {
protected:
    std::string workingFile() const { return m_workingFile; }
    void setWorkingFile(const std::string& path) { m_workingFile = path; }
    // The window started next reports its errors to `errors` instead of the
    // recorder (a real message box, for the tests on a real X server).
    void setErrorReporter(ErrorReporter* errors) { m_errorReporter = errors; }

    TFORM_TRELMIMPORT& start(std::vector<std::string> arguments = {},
                             std::optional<TExportClassRegistry> exportClasses = std::nullopt) {
        MainWindowServices services;
        services.workingFilePath = m_workingFile.empty() ? dir.file("TD.csv") : m_workingFile;
        services.arguments = std::move(arguments);
        services.fileDialogs = &dialogs;
        services.fileOpener = &opener;
        services.errorReporter = m_errorReporter ? m_errorReporter : &reporter;
        services.waitCursor = &waitCursor;
        services.workingFileErrorDialog = &workingFileDialog;
        services.exportClasses =
            exportClasses ? std::move(exportClasses) : programExportClasses(documentServers);
        window = std::make_unique<TFORM_TRELMIMPORT>(std::move(services));
        return *window;
    }

    // Shows the window and makes it the active one, so that shortcuts reach it.
    void showActive() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QString status() const { return window->statusPanel(1)->text(); }

    void TearDown() override {
        if (window && !window->close())
            window->close();
        window.reset();
    }

    // The Word and Excel exports' servers; outlives the window.
    AutomationRegistry documentServers = builtInServerRegistry();
    TempDir dir;
    ScriptedFileDialogs dialogs;
    RecordingFileOpener opener;
    RecordingErrorReporter reporter;
    CountingWaitCursor waitCursor;
    ScriptedWorkingFileErrorDialog workingFileDialog;
    std::unique_ptr<TFORM_TRELMIMPORT> window;

private:
    std::string m_workingFile;
    ErrorReporter* m_errorReporter = nullptr;
};

// Calls `painted` whenever the widget is about to paint.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& widget, std::function<void()> painted)
        : m_painted(std::move(painted)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_painted();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

} // namespace apptest
