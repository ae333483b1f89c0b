#pragma once

#include "base/file_error.h"

#include <stdexcept>
#include <string>

// Errors of the file system met while opening or reading a file. Like every
// error of the system the exception carries its message text only.

// A file could not be opened or read ("File not found", "I/O error 27").
class EInOutError : public FileError {
public:
    explicit EInOutError(const std::string& message)
        : FileError(message) {}
};

// The message for an errno value reported by open(2) or read(2):
//
//   errno                           message
//   ENOENT                          "File not found"
//   ENAMETOOLONG, ENOTDIR, EINVAL   "Invalid filename"
//   EMFILE, ENFILE                  "Too many open files"
//   EACCES, EPERM, EISDIR           "File access denied"
//   anything else                   "I/O error <errno>", e.g. "I/O error 5" for EIO
//
// EISDIR stands with the access errors: a directory named as a file is a
// file that cannot be opened for reading, and other desktop systems report
// exactly that for it.
std::string fileOpenErrorMessage(int errorNumber);

// The error to raise for errorNumber, carrying fileOpenErrorMessage().
EInOutError fileOpenError(int errorNumber);
