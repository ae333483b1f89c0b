#pragma once

#include <string>

// The file a workbook is saved to, written in place: created or truncated,
// then written by descriptor (pwrite for .xls, the ZIP writer for .xlsx).
// The session hands the servers a stand-in name that it moves over the
// user's file only when the export is complete (session/staged_target.h),
// so the file is not staged a second time here.
//
// Errors throw SpreadsheetError (a FileError naming the file and the
// system's reason): "Cannot create file <file>: <reason>" when the file
// cannot be made, "Cannot write file <file>: <reason>" when its bytes cannot
// be stored.
class SpreadsheetOutputFile {
public:
    // Opens the file. Throws SpreadsheetError "Cannot create file ...".
    explicit SpreadsheetOutputFile(std::string target);
    ~SpreadsheetOutputFile();
    SpreadsheetOutputFile(const SpreadsheetOutputFile&) = delete;
    SpreadsheetOutputFile& operator=(const SpreadsheetOutputFile&) = delete;

    const std::string& target() const { return m_target; }
    // The name the bytes go to (the target's).
    const std::string& path() const { return m_target; }

    // The open descriptor; -1 after commit().
    int descriptor() const { return m_fd; }

    // Closes the file. Throws SpreadsheetError when the close fails.
    void commit();

    // Throws SpreadsheetError "Cannot write file <target>: <errno text>";
    // `what` says what was written when the system gives no reason of its
    // own to tell them apart, and is dropped otherwise.
    [[noreturn]] void fail(const std::string& what, int errorNumber) const;
    // Throws SpreadsheetError "Cannot write file <target>: <what>".
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string m_target;
    int m_fd = -1;
};
