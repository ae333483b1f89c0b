#pragma once

#include <QString>
#include <string>

class QWidget;

// The application's error report: every error that no handler of the program
// catches ends here. Shown as a message box with the critical icon, the
// caption "Viewer" and one OK button.

// The caption of every error box: the application's title.
inline constexpr const char* ApplicationTitle = "Viewer";

// The message as the report shows it: a full stop is appended when the last
// character sorts after "." (byte order), so "File not found" becomes
// "File not found." while "Done." or "Failed (3)" stay as they are. An empty
// message stays empty.
std::string withFullStop(const std::string& message);

// Where error reports go. The window holds one; tests install a recorder.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Shows `message` (the error's own text, before the full-stop rule).
    virtual void report(const std::string& message) = 0;
};

// The real report: a modal QMessageBox over `parent` (may be null).
class MessageBoxErrorReporter : public ErrorReporter {
public:
    explicit MessageBoxErrorReporter(QWidget* parent = nullptr)
        : m_parent(parent) {}
    void report(const std::string& message) override;
    void setParent(QWidget* parent) { m_parent = parent; }

private:
    QWidget* m_parent;
};
