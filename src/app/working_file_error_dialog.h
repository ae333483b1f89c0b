#pragma once

#include <chrono>
#include <string>

class QWidget;

// A working file that cannot be loaded at start-up (too many cells, a line
// too long, unknown columns, ...) would fail every later start the same
// way, since a table that never opened does not delete its file. The window
// names the file and its folder and offers to set it aside: rename it
// beside itself to "<name>.bad-<YYYYMMDD-HHMMSS>", so that the next open
// starts empty and the user still has every byte. Nothing is renamed or
// deleted without the user's yes.

// The name a working file is set aside under at `when` (local time): the
// path with ".bad-YYYYMMDD-HHMMSS" appended, and "-2", "-3", ... after it
// while such a file exists.
std::string setAsideName(const std::string& path, std::chrono::system_clock::time_point when);

// Renames `path` to `asideName`. Raises std::runtime_error "Cannot set
// aside <path>: <reason>" when the rename fails.
void setAsideWorkingFile(const std::string& path, const std::string& asideName);

// The text of the question: what failed, where the file is, what setting it
// aside does.
std::string workingFileErrorText(const std::string& path, const std::string& error,
                                 const std::string& asideName);

// Asks the user about a working file that failed to load. Tests answer
// from a script; the program shows a message box.
class WorkingFileErrorDialog {
public:
    virtual ~WorkingFileErrorDialog() = default;
    // Shows `error` for the working file `path`; true when the user wants it
    // set aside as `asideName`.
    virtual bool offerSetAside(const std::string& path, const std::string& error,
                               const std::string& asideName) = 0;
};

// The program's question: a message box captioned "Viewer" with the
// critical icon and the buttons "Set Aside" and "Keep" (the default, and
// what Esc or closing the box answers).
class MessageBoxWorkingFileErrorDialog : public WorkingFileErrorDialog {
public:
    explicit MessageBoxWorkingFileErrorDialog(QWidget* parent = nullptr)
        : m_parent(parent) {}
    bool offerSetAside(const std::string& path, const std::string& error,
                       const std::string& asideName) override;

private:
    QWidget* m_parent;
};
