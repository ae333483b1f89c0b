#include "app/export_messages.h"

#include "base/file_error.h"

namespace {

constexpr const char* kAdvice =
    "Check that the folder exists and may be written, that the disk has room and that no "
    "other program holds the file, or choose another name, then export again";

} // namespace

std::string exportFailedMessage(const std::string& fileName, const std::string& reason) {
    std::string message = "Cannot export to " + fileName;
    if (!reason.empty()) {
        message += ": ";
        message += reason;
        // The reason ends a sentence of its own before the advice.
        if (message.back() != '.')
            message += '.';
    } else {
        message += '.';
    }
    // A reason that names its remedy ("... choose CSV") needs no other.
    if (reason.find("choose") == std::string::npos) {
        message += ' ';
        message += kAdvice;
    }
    return message;
}

std::string exportRefusedMessage(const std::string& fileName, const std::string& refusal) {
    // The refusal names the file itself; the message names it once.
    std::string reason = refusal;
    for (const std::string& prefix :
         {FileError::createMessage(fileName, ""), FileError::writeMessage(fileName, "")})
        if (refusal.rfind(prefix, 0) == 0)
            reason = refusal.substr(prefix.size());
    std::string message = "Cannot export to " + fileName + ": " + reason;
    if (message.back() != '.')
        message += '.';
    return message + " Choose another file, then export again";
}

std::string exportCancelledMessage(const std::string& fileName) {
    return " Export cancelled; " + fileName + " was left as it was";
}

std::string exportWrittenMessage(std::uint64_t rows, const std::string& fileName) {
    return " Exported " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " to " + fileName;
}

std::string exportNotOpenedMessage(std::uint64_t rows, const std::string& fileName,
                                   const std::string& reason) {
    return exportWrittenMessage(rows, fileName) + ", but it could not be opened: " + reason;
}

std::string exportFailedStatus(const std::string& fileName) {
    return " Export to " + fileName + " failed";
}
