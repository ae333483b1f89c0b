// Calculated and lookup fields: their values live in the record buffer's
// calculated-field area, not in the row's line.
//
// At the field's offset: one has-value byte (1 value, 0 null), then the value
// in native layout: strings zero-terminated (size + 1 bytes), integers 4
// bytes, floats and date-times 8, Booleans 2, dates 4 (whole days), times 4
// (milliseconds of the day). A field whose bytes would end past the 256
// bytes of the area is never stored and reads as null.

#include "table/csv_data_set.h"
#include "table/field_value_cast.h"

#include <cstring>

using namespace field_value_cast;

namespace {

bool calcValueFits(const TField& field) {
    return field.offset() >= 0 &&
           field.offset() + 1 + field.dataSize() <= TCsvRecordBuffer::kCalcAreaSize;
}

} // namespace

bool TCustomCsvDataSet::readCalcField(const TField& field, const TCsvRecordBuffer& buffer,
                                      FieldValue* dest) const {
    if (!calcValueFits(field))
        return false;
    const unsigned char* at = buffer.calcArea.data() + field.offset();
    // A value that was set to null reads as null.
    if (at[0] == 0)
        return false;
    if (!dest)
        return true;
    const unsigned char* bytes = at + 1;
    switch (field.dataType()) {
    case TFieldType::ftString: {
        const auto* text = reinterpret_cast<const char*>(bytes);
        *dest = std::string(text, strnlen(text, static_cast<std::size_t>(field.dataSize())));
        return true;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: {
        std::int32_t number;
        std::memcpy(&number, bytes, sizeof number);
        *dest = number;
        return true;
    }
    case TFieldType::ftBoolean: {
        std::int16_t flag;
        std::memcpy(&flag, bytes, sizeof flag);
        *dest = flag != 0;
        return true;
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
        std::int32_t whole;
        std::memcpy(&whole, bytes, sizeof whole);
        *dest = field.dataType() == TFieldType::ftDate ? double(whole) : whole / 86400000.0;
        return true;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime: {
        double real;
        std::memcpy(&real, bytes, sizeof real);
        *dest = real;
        return true;
    }
    default:
        return false;
    }
}

void TCustomCsvDataSet::writeCalcField(const TField& field, TCsvRecordBuffer& buffer,
                                       const FieldValue* source) {
    if (!calcValueFits(field))
        return;
    unsigned char* at = buffer.calcArea.data() + field.offset();
    std::memset(at, 0, static_cast<std::size_t>(field.dataSize()) + 1);
    if (!source)
        return;
    unsigned char* bytes = at + 1;
    switch (field.dataType()) {
    case TFieldType::ftString: {
        const std::string text = stringOf(*source);
        std::memcpy(bytes, text.data(),
                    std::min<std::size_t>(text.size(), std::max(field.dataSize() - 1, 0)));
        break;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: {
        const std::int32_t number = integerOf(*source);
        std::memcpy(bytes, &number, sizeof number);
        break;
    }
    case TFieldType::ftBoolean: {
        const std::int16_t flag = booleanOf(*source) ? 1 : 0;
        std::memcpy(bytes, &flag, sizeof flag);
        break;
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
        const double real = doubleOf(*source);
        const std::int32_t whole = field.dataType() == TFieldType::ftDate
                                       ? static_cast<std::int32_t>(real)
                                       : static_cast<std::int32_t>(real * 86400000.0 + 0.5);
        std::memcpy(bytes, &whole, sizeof whole);
        break;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime: {
        const double real = doubleOf(*source);
        std::memcpy(bytes, &real, sizeof real);
        break;
    }
    default:
        return;
    }
    at[0] = 1;
}
