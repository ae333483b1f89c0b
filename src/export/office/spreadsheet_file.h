#pragma once

#include <string>

// A file written safely: the content goes to a new temporary file in the
// target's directory (".<name>.<random>.tmp"), and commit() renames it over
// the target. Until then the target is untouched; a temporary file that was
// not committed is removed by the destructor. The temporary file gets the
// target's permissions when the target exists, else 0666 less the umask.
class SpreadsheetAtomicFile {
public:
    // Creates the temporary file. Throws SpreadsheetError naming the target
    // when it cannot be created (missing directory, a file in the directory's
    // place, no permission, ...).
    explicit SpreadsheetAtomicFile(std::string target);
    ~SpreadsheetAtomicFile();
    SpreadsheetAtomicFile(const SpreadsheetAtomicFile&) = delete;
    SpreadsheetAtomicFile& operator=(const SpreadsheetAtomicFile&) = delete;

    const std::string& target() const { return m_target; }
    const std::string& tempPath() const { return m_tempPath; }

    // The open descriptor of the temporary file; -1 after closeDescriptor().
    int descriptor() const { return m_fd; }
    // Closes the descriptor, for writers that open tempPath() themselves.
    void closeDescriptor();

    // Flushes the temporary file to disk and renames it over the target.
    // Throws SpreadsheetError (and keeps the target as it was) on failure.
    void commit();

    // Throws SpreadsheetError "Cannot write <target>: <what>: <errno text>".
    [[noreturn]] void fail(const std::string& what, int errorNumber) const;
    // Throws SpreadsheetError "Cannot write <target>: <what>".
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_committed = false;
};
