#pragma once

#include "table/working_file_lock.h"

#include <string>

// Where the table's working file "TD.csv" lives.
//
// Beside the executable when that directory is writable; otherwise in the
// user's data directory: $XDG_DATA_HOME/trelm-viewer/ when XDG_DATA_HOME is
// set to an absolute path, else $HOME/.local/share/trelm-viewer/. The data
// directory is created when missing (an error doing so is left to the first
// write of the file, which then reports it).

inline constexpr const char* WorkingFileName = "TD.csv";

// The directory of the running executable, with a trailing '/'.
std::string executableDirectory();

// The working file's full path. `executableDir` ends with '/' or not;
// `xdgDataHome` and `home` are the values of the environment variables (empty
// when unset).
std::string workingFilePath(const std::string& executableDir, const std::string& xdgDataHome,
                            const std::string& home);

// workingFilePath() for this process and its environment.
std::string defaultWorkingFilePath();

// The status bar's note for a window whose working file is a numbered one,
// because another window holds the lock of the first (see WorkingFileLock):
// "Another window uses TD.csv: this window works on TD-2.csv". Empty for the
// first working file, and for one used without a lock.
std::string workingFileNote(const WorkingFileLock& lock);
