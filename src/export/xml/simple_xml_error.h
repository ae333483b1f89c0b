#pragma once

#include "base/file_error.h"
#include "export/output/output_error.h"

#include <stdexcept>
#include <string>

// An error of the XML document writer: a file that cannot be created or
// opened ("Cannot create file %s: %r", "Cannot open file %s: %r", %s the file
// name as given, %r the system's reason), or a stream that refuses a write
// ("Stream write error"). Like every
// error of the system it carries its message text only.
class ESimpleXMLError : public FileError {
public:
    explicit ESimpleXMLError(const std::string& message)
        : FileError(message) {}
};

// Runs action; an error of the output layer (EOutputError: a file or stream
// that refuses the document) leaves as ESimpleXMLError with the same message.
template <class Action> void raiseAsSimpleXMLError(Action&& action) {
    try {
        action();
    } catch (const EOutputError& error) {
        throw ESimpleXMLError(error.what());
    }
}
