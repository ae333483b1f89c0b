#pragma once

#include "base/file_error.h"

#include <string>

// An error of the output layer: a target file that cannot be opened, created
// or written ("Cannot open file %s: %r", "Cannot create file %s: %r",
// "Cannot write file %s: %r", %s the file name as given, %r the system's
// reason), or a stream that refuses a write ("Stream write error"). Each
// format says in its own header which errors it lets through and which it
// translates.
class EOutputError : public FileError {
public:
    explicit EOutputError(const std::string& message, std::string file = {},
                          std::string reason = {})
        : FileError(message, std::move(file), std::move(reason)) {}

    static EOutputError cannotOpen(const std::string& file, int errorNumber) {
        return EOutputError("Cannot open file " + file + ": " + reasonOf(errorNumber), file,
                            reasonOf(errorNumber));
    }
    static EOutputError cannotCreate(const std::string& file, int errorNumber) {
        return EOutputError(createMessage(file, errorNumber), file, reasonOf(errorNumber));
    }
    static EOutputError cannotWrite(const std::string& file, int errorNumber) {
        return EOutputError(writeMessage(file, errorNumber), file, reasonOf(errorNumber));
    }
};
