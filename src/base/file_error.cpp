/*
 * Builds FileError's two fixed messages about a file, from either an errno or a reason in words,
 * and turns any exception into the text to report.
 */
#include "base/file_error.h"

#include <cstring>
#include <new>

std::string FileError::reasonOf(int errorNumber) {
    // strerror's text follows the process's locale.
    return std::strerror(errorNumber);
}

std::string FileError::createMessage(const std::string& file, int errorNumber) {
    return createMessage(file, reasonOf(errorNumber));
}

std::string FileError::writeMessage(const std::string& file, int errorNumber) {
    return writeMessage(file, reasonOf(errorNumber));
}

std::string FileError::createMessage(const std::string& file, const std::string& reason) {
    return "Cannot create file " + file + ": " + reason;
}

std::string FileError::writeMessage(const std::string& file, const std::string& reason) {
    return "Cannot write file " + file + ": " + reason;
}

std::string exceptionText(const std::exception& error) {
    // Every other exception reports its what() as it stands.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return "Out of memory";
    return error.what();
}
