#include "export/automation/word_grid_format.h"

#include <cctype>

namespace {

constexpr std::string_view identPrefix = "wdTableFormatGrid";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

bool isWordGridFormat(int value) {
    return value >= wdTableFormatGrid1 && value <= wdTableFormatGrid8;
}

std::optional<std::string> wordGridFormatToIdent(int value) {
    if (!isWordGridFormat(value))
        return std::nullopt;
    return std::string(identPrefix) + std::to_string(value - wdTableFormatGrid1 + 1);
}

std::optional<TWordGridFormat> identToWordGridFormat(std::string_view ident) {
    for (int value = wdTableFormatGrid1; value <= wdTableFormatGrid8; ++value)
        if (sameIgnoringCase(ident, *wordGridFormatToIdent(value)))
            return value;
    return std::nullopt;
}
