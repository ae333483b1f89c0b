#pragma once

#include <stdexcept>
#include <string>

// Errors of the dataset framework. Every error of the system is an exception
// that carries its message text; there are no error codes.

// The framework's database error ("Cannot perform this operation on a closed
// dataset", "Field 'X' not found", ...). Table engines derive their own
// error classes from it.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& message)
        : std::runtime_error(message) {}
};

// A text that does not convert to the type asked for ("'x' is not a valid
// integer value").
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message)
        : std::runtime_error(message) {}
};
