#pragma once

#include <string_view>

class TCustomCsvDataSet;

// The column-definition string of the price-list table: the 13 columns of
// the Trelm layout (trelm_layout.h) in line order.
inline constexpr std::string_view PriceListCsvFieldDef =
    "BBN:$7,NUMMER:$11,BEZEICHNUNG:$29,EAN:$13,INFO:$1,WARENGRUPPE:%,"
    "VERPACKUNGSEINHEIT:%,RABATTGRUPPE:%,MWST:%,GRUNDPREIS:&,UVP:&,LEER:$33,ZUSATZ:$12";

// Sets a closed table up as the price-list table: the definition string,
// no header row, no extended header, no unique keys, no backups, Changed
// false, and 13 persistent field objects (strings of the column sizes,
// 32-bit integers, and the two prices as floats shown as currency).
// FileName and CaseInsensitive are left to the caller.
// REQUIRES: the table is closed and has no fields yet.
void setupPriceListTable(TCustomCsvDataSet& table);
