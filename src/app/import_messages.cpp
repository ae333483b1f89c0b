#include "app/import_messages.h"

#include <filesystem>

std::string importErrorMessage(const std::string& fileName, const std::string& reason) {
    if (!fileName.empty() && reason.find(fileName) != std::string::npos)
        return reason;
    return "Cannot import " + fileName + ": " + reason;
}

std::string argumentNamesNoFile(const std::string& argument) {
    std::error_code error;
    const auto status = std::filesystem::status(argument, error);
    if (std::filesystem::is_directory(status))
        return "it is a folder";
    if (!std::filesystem::exists(status))
        return "File not found";
    return {};
}
