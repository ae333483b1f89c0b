#pragma once

#include "base/file_error.h"

#include <stdexcept>
#include <string>

// The exporters' error: a missing grid or table ("No grid assigned",
// "Dataset or DataSource unassigned"), a clipboard that cannot be opened.
// Like every error of the system it carries its message text only.
class EExportDBGridException : public FileError {
public:
    explicit EExportDBGridException(const std::string& message)
        : FileError(message) {}
};
