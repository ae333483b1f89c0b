/*
 * Builds the export messages from translatable templates that fillIn completes with file names and
 * reasons. Failure and refusal texts are sentences closed by a full stop and then advice; the
 * status texts start with a space.
 */
#include "app/export_messages.h"

#include "app/ui_translations.h"
#include "base/file_error.h"

#include <QCoreApplication>

namespace {

// Only marked for translation here; text() translates it when it is used, under the same context.
constexpr const char* kAdvice = QT_TRANSLATE_NOOP(
    "ExportMessages",
    "Check that the folder exists and may be written, that the disk has room and that no "
    "other program holds the file, or choose another name, then export again");

// Translates a source string under the ExportMessages context and returns it as UTF-8 bytes.
std::string text(const char* source) {
    return QCoreApplication::translate("ExportMessages", source).toStdString();
}

} // namespace

std::string exportFailedMessage(const std::string& fileName, const std::string& reason) {
    std::string message =
        fillIn(QCoreApplication::translate("ExportMessages", "Cannot export to %1"), {fileName});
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
        message += text(kAdvice);
    }
    return message;
}

std::string exportRefusedMessage(const std::string& fileName, const std::string& refusal) {
    // The refusal names the file itself; the message names it once.
    std::string reason = refusal;
    // A refusal that starts with this file's create or write prefix, as built with an empty
    // reason, keeps only what follows; any other refusal stays whole.
    for (const std::string& prefix :
         {FileError::createMessage(fileName, ""), FileError::writeMessage(fileName, "")})
        if (refusal.rfind(prefix, 0) == 0)
            reason = refusal.substr(prefix.size());
    std::string message =
        fillIn(QCoreApplication::translate("ExportMessages", "Cannot export to %1: %2"),
               {fileName, reason});
    // Ensures a sentence end, because the appended advice begins with a space.
    if (message.back() != '.')
        message += '.';
    return message + text(" Choose another file, then export again");
}

std::string exportCancelledMessage(const std::string& fileName) {
    return fillIn(
        QCoreApplication::translate("ExportMessages", " Export cancelled; %1 was left as it was"),
        {fileName});
}

std::string exportWrittenMessage(std::uint64_t rows, const std::string& fileName) {
    return rows == 1
               ? fillIn(QCoreApplication::translate("ExportMessages", " Exported 1 row to %1"),
                        {fileName})
               : fillIn(QCoreApplication::translate("ExportMessages", " Exported %1 rows to %2"),
                        {std::to_string(rows), fileName});
}

std::string exportNotOpenedMessage(std::uint64_t rows, const std::string& fileName,
                                   const std::string& reason) {
    // Concatenated, this reads " Exported 3 rows to a.csv, but it could not be opened: <reason>".
    return exportWrittenMessage(rows, fileName) +
           fillIn(QCoreApplication::translate("ExportMessages", ", but it could not be opened: %1"),
                  {reason});
}

std::string exportFailedStatus(const std::string& fileName) {
    return fillIn(QCoreApplication::translate("ExportMessages", " Export to %1 failed"),
                  {fileName});
}
