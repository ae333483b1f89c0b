#pragma once

#include "grid/db_grid.h"

#include <array>
#include <string_view>

// The price-list grid of the main window: its columns in grid order (the
// prices follow the description, unlike the table's order), each bound to the
// table column of the same name, visible, without a title of its own.
inline constexpr std::array<std::string_view, 13> PriceListGridColumns = {
    "BBN",  "NUMMER", "BEZEICHNUNG", "GRUNDPREIS",         "UVP",
    "INFO", "EAN",    "WARENGRUPPE", "VERPACKUNGSEINHEIT", "RABATTGRUPPE",
    "MWST", "LEER",   "ZUSATZ"};

// Light blue (red 155, green 222, blue 255) of every second screen row.
inline constexpr TColor PriceListAlternateRowColor = 16768667;

// Sets up `grid` as the price-list grid: the 13 columns above, cell font
// "Tahoma" 16 px (12 pt), title font "MS Shell Dlg 2" 11 px (8 pt), window
// and button-face colours, the alternate row colour. Existing columns are
// replaced. The data source is left as it is.
void setupPriceListGrid(TDBGrid& grid);
