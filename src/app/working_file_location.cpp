/*
 * Finds where the working file lives and builds the status bar note for a numbered working file.
 * workingFilePath() takes the executable's folder and the two environment values as plain strings,
 * so tests can pass any values; defaultWorkingFilePath() passes in the real ones.
 */
#include "app/working_file_location.h"

#include "app/ui_translations.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string directory) {
    // An empty directory becomes "/".
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

bool writableDirectory(const std::string& directory) {
    std::error_code error;
    // access() checks the right to write for the process's real user.
    return fs::is_directory(directory, error) && ::access(directory.c_str(), W_OK) == 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string executableDirectory() {
    std::error_code error;
    // /proc/self/exe is Linux's link to the running program. When it cannot be read, the current
    // folder is used; if that fails too, the empty path becomes "/".
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return withSlash(fs::current_path(error).string());
    return withSlash(self.parent_path().string());
}

std::string workingFilePath(const std::string& executableDir, const std::string& xdgDataHome,
                            const std::string& home) {
    if (!executableDir.empty() && writableDirectory(executableDir))
        return withSlash(executableDir) + WorkingFileName;

    std::string dataHome;
    // A relative XDG_DATA_HOME is ignored, and the data folder falls back to HOME.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/')
        dataHome = withSlash(xdgDataHome);
    else
        dataHome = withSlash(home.empty() ? std::string("/tmp") : home) + ".local/share/";
    const std::string directory = dataHome + "trelm-viewer/";
    std::error_code error;
    // A failure here is not reported; the path is returned anyway.
    fs::create_directories(directory, error);
    return directory + WorkingFileName;
}

std::string defaultWorkingFilePath() {
    return workingFilePath(executableDirectory(), environment("XDG_DATA_HOME"),
                           environment("HOME"));
}

std::string workingFileNote(const WorkingFileLock& lock) {
    // A lock that is not held, or that is held on number 1, gives no note.
    if (!lock.held() || lock.number() <= 1)
        return {};
    const auto nameOf = [](const std::string& path) { return fs::path(path).filename().string(); };
    return fillIn(QCoreApplication::translate("WorkingFileLocation",
                                              "Another window uses %1: this window works on %2"),
                  {nameOf(lock.requestedPath()), nameOf(lock.path())});
}
