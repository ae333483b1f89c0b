/*
 * Rebuilds the column list from PriceListGridColumns, then sets fonts and colours; the point sizes
 * come from TFont::fromPixels.
 */
#include "grid/price_list_grid.h"

void setupPriceListGrid(TDBGrid& grid) {
    // Clearing first keeps a repeated setup from doubling the columns.
    grid.clearColumns();
    for (std::string_view name : PriceListGridColumns)
        grid.addColumn(std::string(name));

    TFont cellFont = TFont::fromPixels("Tahoma", 16);
    cellFont.color = Colors::clWindowText;
    grid.setFont(cellFont);

    TFont titleFont = TFont::fromPixels("MS Shell Dlg 2", 11);
    titleFont.color = Colors::clWindowText;
    grid.setTitleFont(titleFont);

    grid.setColor(Colors::clWindow);
    grid.setFixedColor(Colors::clBtnFace);
    grid.setAlternateRowColor(PriceListAlternateRowColor);
}
