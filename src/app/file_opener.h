#pragma once

#include <string>

// The desktop's "open" action on a file: opens it with the application
// associated with its type. The program asks the desktop; tests record the
// requests and never start other programs.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // Fails quietly: the result is not reported.
    virtual void open(const std::string& fileName) = 0;
};

// QDesktopServices::openUrl on the file's local URL.
class DesktopFileOpener : public FileOpener {
public:
    void open(const std::string& fileName) override;
};
