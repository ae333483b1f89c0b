#pragma once

#include <stdexcept>
#include <string>

// An error of the output layer: a target file that cannot be opened, created
// or written ("Cannot open file %s: %r", "Cannot create file %s: %r", %s the
// file name as given, %r the system's reason), or a stream that refuses a
// write ("Stream write error"). Like every error of the system it carries its
// message text only; each format says in its own header which errors it lets
// through and which it translates.
class EOutputError : public std::runtime_error {
public:
    explicit EOutputError(const std::string& message)
        : std::runtime_error(message) {}
};
