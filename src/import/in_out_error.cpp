/*
 * Turns an errno value from opening or reading a file into its message text and into the
 * EInOutError that carries it; a code not listed keeps its number in the message.
 */
#include "import/in_out_error.h"

#include <cerrno>

std::string fileOpenErrorMessage(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return "File not found";
    case ENAMETOOLONG:
    case ENOTDIR:
    case EINVAL:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorNumber);
    }
}

EInOutError fileOpenError(int errorNumber) {
    return EInOutError(fileOpenErrorMessage(errorNumber));
}
