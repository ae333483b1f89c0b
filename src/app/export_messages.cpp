#include "app/export_messages.h"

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
    message += ' ';
    message += kAdvice;
    return message;
}

std::string exportCancelledMessage(const std::string& fileName) {
    return " Export cancelled; " + fileName + " was left as it was";
}
