#pragma once

#include "base/safe_file_writer.h"

#include <string>

// The file a workbook is saved to, written safely by SafeFileWriter: the
// content goes to a temporary file in the target's directory, and commit()
// renames it over the target. Until then the target is untouched; a
// temporary file that was not committed is removed by the destructor.
//
// Errors throw SpreadsheetError "Cannot write <target>: <what>: <errno text>".
class SpreadsheetAtomicFile {
public:
    // Creates the temporary file. Throws SpreadsheetError naming the target
    // when it cannot be created (missing directory, a file in the directory's
    // place, no permission, ...).
    explicit SpreadsheetAtomicFile(std::string target);

    const std::string& target() const { return m_file.target(); }
    const std::string& tempPath() const { return m_file.tempPath(); }

    // The open descriptor of the temporary file; -1 after closeDescriptor().
    int descriptor() const { return m_file.descriptor(); }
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
    SafeFileWriter m_file;
};
