/*
 * Builds the window's import messages: importErrorMessage wraps a reason in the translated "Cannot
 * import" text unless the reason already contains the file name, and argumentNamesNoFile sorts a
 * command-line argument by its file status.
 */
#include "app/import_messages.h"

#include "app/ui_translations.h"

#include <QCoreApplication>
#include <filesystem>

std::string importErrorMessage(const std::string& fileName, const std::string& reason) {
    if (!fileName.empty() && reason.find(fileName) != std::string::npos)
        return reason;
    return fillIn(QCoreApplication::translate("ImportMessages", "Cannot import %1: %2"),
                  {fileName, reason});
}

std::string argumentNamesNoFile(const std::string& argument) {
    std::error_code error;
    // Errors go into the error code instead of being thrown; a status that failed counts as not
    // existing below.
    const auto status = std::filesystem::status(argument, error);
    if (std::filesystem::is_directory(status))
        return QCoreApplication::translate("ImportMessages", "it is a folder").toStdString();
    if (!std::filesystem::exists(status))
        return QCoreApplication::translate("ImportMessages", "File not found").toStdString();
    return {};
}
