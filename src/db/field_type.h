#pragma once

#include <cstdint>
#include <string>

// Data types of the dataset framework's fields. The numeric values are the
// framework's ordinals; some error messages show them ("... (6)").
enum class TFieldType : int {
    ftUnknown = 0,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
};

// The type's display name, as used in "Type mismatch" messages
// ("String", "Integer", "Float", "Boolean", "Date", "Time", "DateTime", ...).
const char* fieldTypeName(TFieldType type);

// The framework's native date-time value: days since 1899-12-30 00:00:00 in
// the integral part, the time of day as the fraction of a day. A date has no
// fraction; a time has no integral part.
using TDateTime = double;
