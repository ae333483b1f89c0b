#pragma once

#include "db/data_set.h"
#include "table/csv_row.h"

#include <array>
#include <cstdint>

// The CSV table's record buffer: the framework's copy of one record.
//
//   member            meaning
//   row               the record's CsvRow (line, cell starts, CellCount,
//                     LoadPosition); filled by copying a row of the table and
//                     stored by copying it back
//   bookmarkFlag      the framework's flag: fetched (bfCurrent), new record
//                     that belongs after the last row (bfEOF), before the
//                     first (bfBOF), or inserted
//   bookmarkPosition  the row index when fetched or posted: the record's
//                     bookmark and record number; -1 for an appended record
//   readGuard         true while OnGetFieldData runs for this record
//   calcArea          calculated and lookup fields: at each field's offset one
//                     has-value byte (1 value, 0 null) and the value's bytes;
//                     a value that does not fit in the 256 bytes is never stored
//
// Owned by the framework; created by TCustomCsvDataSet::allocRecordBuffer.
struct TCsvRecordBuffer final : TRecordBuffer {
    static constexpr int kCalcAreaSize = 256;

    CsvRow row;
    TBookmarkFlag bookmarkFlag = TBookmarkFlag::bfEOF;
    std::int32_t bookmarkPosition = -1;
    bool readGuard = false;
    std::array<unsigned char, kCalcAreaSize> calcArea{};
};
