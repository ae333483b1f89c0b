#pragma once

#include "db/field.h"
#include "table/cell_text.h"

#include <cstdint>
#include <string>

// A field value as the type a field hook expects. Field objects hand over
// their native alternative (field.h); the other alternatives are converted
// the obvious way, texts as cell texts are read.
namespace field_value_cast {

inline std::string stringOf(const FieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return integerToCellText(*number);
    if (const auto* real = std::get_if<double>(&value))
        return floatToCellText(*real);
    return booleanToCellText(std::get<bool>(value));
}

inline std::int32_t integerOf(const FieldValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<std::int32_t>(*real);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    return integerFromText(std::get<std::string>(value)).value_or(0);
}

inline double doubleOf(const FieldValue& value) {
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? 1.0 : 0.0;
    return floatFromText(std::get<std::string>(value), '.').value_or(0.0);
}

inline bool booleanOf(const FieldValue& value) {
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag;
    return integerOf(value) != 0;
}

} // namespace field_value_cast
