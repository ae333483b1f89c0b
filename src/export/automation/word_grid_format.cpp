/*
 * Maps the table-format codes 16 to 23 to the identifiers wdTableFormatGrid1 to 8 and back,
 * building each identifier from its code.
 */
#include "export/automation/word_grid_format.h"

#include "base/ascii_text.h"

namespace {

constexpr std::string_view identPrefix = "wdTableFormatGrid";

} // namespace

bool isWordGridFormat(int value) {
    return value >= wdTableFormatGrid1 && value <= wdTableFormatGrid8;
}

std::optional<std::string> wordGridFormatToIdent(int value) {
    if (!isWordGridFormat(value))
        return std::nullopt;
    // Example: 18 - 16 + 1 = 3 gives wdTableFormatGrid3.
    return std::string(identPrefix) + std::to_string(value - wdTableFormatGrid1 + 1);
}

std::optional<TWordGridFormat> identToWordGridFormat(std::string_view ident) {
    // The dereference holds because every value in this loop is a valid code.
    for (int value = wdTableFormatGrid1; value <= wdTableFormatGrid8; ++value)
        if (equalsIgnoreCase(ident, *wordGridFormatToIdent(value)))
            return value;
    return std::nullopt;
}
