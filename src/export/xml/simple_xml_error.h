#pragma once

#include <stdexcept>
#include <string>

// An error of the XML document writer: a file that cannot be created or
// opened ("Cannot create file %s", "Cannot open file %s", %s the file name as
// given), or a stream that refuses a write ("Stream write error"). Like every
// error of the system it carries its message text only.
class ESimpleXMLError : public std::runtime_error {
public:
    explicit ESimpleXMLError(const std::string& message)
        : std::runtime_error(message) {}
};
