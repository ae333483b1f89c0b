#pragma once

#include "base/file_error.h"

#include <stdexcept>
#include <string>

// Errors of the dataset framework. Every error of the system is an exception
// that carries its message text; there are no error codes.

// The framework's database error ("Cannot perform this operation on a closed
// dataset", "Field 'X' not found", ...). Table engines derive their own
// error classes from it.
class EDatabaseError : public FileError {
public:
    explicit EDatabaseError(const std::string& message)
        : FileError(message) {}
};

// A text that does not convert to the type asked for ("'x' is not a valid
// integer value").
class EConvertError : public FileError {
public:
    explicit EConvertError(const std::string& message)
        : FileError(message) {}
};
