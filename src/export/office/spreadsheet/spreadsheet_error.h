#pragma once

#include "base/file_error.h"

#include <string>

// A save or a cell address that failed. The message names the file (for a
// save) and what went wrong ("Cannot write file out.xls: No space left on
// device"); file() and reason() carry them apart.
class SpreadsheetError : public FileError {
public:
    explicit SpreadsheetError(const std::string& message, std::string file = {},
                              std::string reason = {})
        : FileError(message, std::move(file), std::move(reason)) {}
};
