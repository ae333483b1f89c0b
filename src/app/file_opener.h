#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The desktop's "open" action on a file: opens it with the application
// associated with its type. The program asks the desktop; tests record the
// requests and never start other programs.
class FileOpener {
public:
    // Called on the UI thread with why the file could not be opened.
    using FailureHandler = std::function<void(const std::string& reason)>;

    virtual ~FileOpener() = default;
    // Asks the desktop to open `fileName`. When that fails, `onFailure` is
    // called once with the reason: during open() when the request cannot be
    // made, or later when the desktop's opener ends with an error. Never
    // called after the opener is destroyed; a success is not reported.
    virtual void open(const std::string& fileName, FailureHandler onFailure) = 0;
};

// The freedesktop opener: runs `xdg-open FILE`, found on PATH as the
// desktop's own programs find it, and watches it end. Depending on the
// desktop, xdg-open hands the file to the associated application and ends
// at once, or runs that application and ends with it; either way the
// program is never waited for on the UI thread, and it keeps running when
// the window closes.
//
// The reason of a failure says what the opener's exit status means
// (xdg-open: 1 bad command line, 2 no such file, 3 no program for the
// type, 4 the program failed) and quotes the last line it wrote on
// standard error. Standard error goes to an anonymous in-memory file, so a
// long-running application never writes into a closed pipe. UI thread only.
class DesktopFileOpener : public QObject, public FileOpener {
    Q_OBJECT
public:
    // `program`: the opener's name (looked up on PATH) or path.
    explicit DesktopFileOpener(std::string program = "xdg-open");
    ~DesktopFileOpener() override;

    void open(const std::string& fileName, FailureHandler onFailure) override;

private:
    struct Running;
    void finished(Running* running);

    std::string m_program;
    std::vector<std::unique_ptr<Running>> m_running;
};

// The reason for an opener that ended with `exitStatus` (or was ended by
// signal `signal` when that is not 0), given the last line `errorOutput`
// it wrote on standard error (may be empty). Empty for exit status 0.
std::string openerFailureReason(const std::string& program, int exitStatus, int signal,
                                const std::string& errorOutput);
