/*
 * Maps each field type to its display name through a table indexed by the enum's ordinal. A
 * compile-time check ties the table's length to the last enumerator.
 */
#include "db/field_type.h"

namespace {

// Indexed by the ordinal of TFieldType.
constexpr const char* kFieldTypeNames[] = {
    "Unknown",    "String",     "SmallInt", "Integer",     "Word",      "Boolean",
    "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
    "FmtMemo",    "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",    "FixedChar",
    "WideString", "Largeint",   "ADT",      "Array",       "Reference", "DataSet",
    "OraBlob",    "OraClob",    "Variant",  "Interface",   "IDispatch", "Guid",
};

// Inserting a type before ftGuid raises ftGuid's ordinal, so this fails until a name is added at
// the matching position.
static_assert(sizeof kFieldTypeNames / sizeof kFieldTypeNames[0] ==
                  static_cast<size_t>(TFieldType::ftGuid) + 1,
              "one name per field type");

} // namespace

const char* fieldTypeName(TFieldType type) {
    const auto index = static_cast<size_t>(type);
    // An ordinal past the table, such as one from a cast integer, gives "Unknown" rather than a
    // read beyond the array.
    if (index >= sizeof kFieldTypeNames / sizeof kFieldTypeNames[0])
        return "Unknown";
    return kFieldTypeNames[index];
}
