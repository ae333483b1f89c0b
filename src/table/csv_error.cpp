/*
 * Builds the engine's error texts and checks separator characters. Prefixed messages join the file
 * name and text with ": " and can append a number in parentheses, so "t.csv", "Bad", 5 gives
 * "t.csv: Bad (5)". validateSeparator throws through isValidSeparator's reject list.
 */
#include "table/csv_error.h"

#include "table/csv_line.h"

#include <cstdio>

std::string csvErrorText(std::string_view fileName, std::string_view text) {
    std::string message;
    message.reserve(fileName.size() + 2 + text.size());
    message.append(fileName).append(": ").append(text);
    return message;
}

std::string csvErrorText(std::string_view fileName, std::string_view text, int number) {
    return csvErrorText(fileName, text) + " (" + std::to_string(number) + ")";
}

std::string csvKeyErrorText(std::string_view fileName) {
    return std::string(fileName) + " - Key is not unique ";
}

std::string maxColumnsErrorText() {
    return "CsvData - Internal Limit of MAXCOLUMNS (" + std::to_string(kMaxColumns) +
           ") reached. CSV Data has too many columns";
}

bool isValidSeparator(char separator) {
    // Codes 0, 8, 10, 12 and 13 and the listed punctuation are refused; tab, blank and bytes above
    // 127 pass.
    switch (static_cast<unsigned char>(separator)) {
    case 0:
    case 8:
    case 10:
    case 12:
    case 13:
    case '"':
    case '\\':
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '-':
    case '/':
    case '@':
    case '^':
        return false;
    default:
        return true;
    }
}

void validateSeparator(char separator) {
    if (isValidSeparator(separator))
        return;
    const auto code = static_cast<unsigned char>(separator);
    std::string shown;
    // A printable separator is shown as itself; a control code is shown as its number.
    if (code >= 32) {
        shown.assign(1, separator);
    } else {
        char buffer[8];
        // The precision pads to two digits, so code 8 shows as "#08" and code 13 as "#13".
        std::snprintf(buffer, sizeof buffer, "#%.2d", code);
        shown = buffer;
    }
    throw ECsvDataSetError("Invalid separator character (" + shown + ")");
}
