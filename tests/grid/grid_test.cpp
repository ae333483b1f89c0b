/*
 * Unit tests for the grid support code: color values mapped to RGB, font pixel heights converted
 * to points, font names substituted, siblings of one owner told when a component is destroyed, the
 * defaults a column takes from its grid, the layout setupPriceListGrid builds, and column moves.
 * Each test builds its own objects.
 */
#include "grid/color.h"
#include "grid/component.h"
#include "grid/db_grid.h"
#include "grid/font.h"
#include "grid/price_list_grid.h"

#include <gtest/gtest.h>

TEST(Color, SystemColorsResolveToClassicValues) {
    struct Case {
        TColor color;
        TColor rgb;
    };
    const Case cases[] = {
        {Colors::clBtnFace, rgbColor(0xD4, 0xD0, 0xC8)},
        {Colors::clWindow, rgbColor(0xFF, 0xFF, 0xFF)},
        {Colors::clWindowText, rgbColor(0, 0, 0)},
        {PriceListAlternateRowColor, rgbColor(155, 222, 255)},
        {0xFF123456u & 0x7FFFFFFFu, 0x123456u},           // top byte of an RGB value is dropped
        {Colors::SystemColorFlag | 200, Colors::clBlack}, // unknown index
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorToRgb(c.color), c.rgb) << std::hex << c.color;
}

TEST(Font, PixelHeightsConvertToPoints) {
    // With 16 pixels making 12 points, 13 pixels is 9.75 points and 11 is 8.25, so the expected 10
    // and 8 require rounding to the nearest point rather than truncation.
    EXPECT_EQ(TFont::pointsFromPixels(16), 12);
    EXPECT_EQ(TFont::pointsFromPixels(11), 8);
    EXPECT_EQ(TFont::pointsFromPixels(13), 10);
}

TEST(Font, SubstitutionTableIgnoresCaseAndKeepsOtherNames) {
    // Lookup ignores case, and the name without the trailing 2 maps to a different face; names
    // without an entry, the empty one included, come back unchanged.
    EXPECT_EQ(resolveFontName("MS Shell Dlg 2"), "Tahoma");
    EXPECT_EQ(resolveFontName("ms shell dlg"), "Microsoft Sans Serif");
    EXPECT_EQ(resolveFontName("Tahoma"), "Tahoma");
    EXPECT_EQ(resolveFontName(""), "");
}

namespace {
struct Watcher : TComponent {
    using TComponent::TComponent;
    TComponent* removed = nullptr;
    void notification(TComponent* c, TOperation op) override {
        if (op == TOperation::opRemove)
            removed = c;
    }
};
} // namespace

TEST(Component, RemovalIsToldToSiblingsOfTheSameOwner) {
    TComponent owner;
    Watcher watcher(&owner);
    Watcher stranger; // another owner: never told
    {
        // The grid joins the owner's components when constructed and leaves them when it goes out
        // of scope, which sends opRemove to the watcher.
        TDBGrid grid(&owner);
        EXPECT_EQ(owner.components().size(), 2u);
    }
    EXPECT_NE(watcher.removed, nullptr);
    EXPECT_EQ(stranger.removed, nullptr);
    EXPECT_EQ(owner.components().size(), 1u);
}

TEST(Grid, ColumnsWithoutFieldTakeGridValuesAndTheirFieldName) {
    TDBGrid grid;
    TFont font = TFont::fromPixels("Tahoma", 16);
    grid.setFont(font);
    TColumn& column = grid.addColumn("NUMMER");
    EXPECT_EQ(column.titleCaption(), "NUMMER");
    EXPECT_EQ(column.alignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(column.font(), font);
    EXPECT_EQ(column.color(), Colors::clWindow);
    EXPECT_EQ(column.titleColor(), Colors::clBtnFace);
    EXPECT_EQ(column.field(), nullptr);

    column.setTitleCaption("Article");
    column.setColor(Colors::clWhite);
    EXPECT_EQ(column.titleCaption(), "Article");
    EXPECT_EQ(column.color(), Colors::clWhite);
    // Restoring defaults drops the caption set above, so it falls back to the field name.
    column.restoreDefaults();
    EXPECT_EQ(column.titleCaption(), "NUMMER");
}

TEST(Grid, PriceListGridHasPricesAfterTheDescription) {
    TDBGrid grid;
    setupPriceListGrid(grid);
    ASSERT_EQ(grid.columnCount(), 13);
    EXPECT_EQ(grid.column(2).fieldName(), "BEZEICHNUNG");
    EXPECT_EQ(grid.column(3).fieldName(), "GRUNDPREIS");
    EXPECT_EQ(grid.column(4).fieldName(), "UVP");
    EXPECT_EQ(grid.font().name, "Tahoma");
    EXPECT_EQ(grid.font().size, 12);
    EXPECT_EQ(grid.titleFont().name, "MS Shell Dlg 2");
    EXPECT_EQ(grid.titleFont().size, 8);
    EXPECT_EQ(grid.visibleColumnCount(), 13);
}

TEST(Grid, MoveColumnKeepsEveryColumnOnce) {
    TDBGrid grid;
    setupPriceListGrid(grid);
    // Moving column 0 to the last place shifts every later column down by one, so the former
    // column 1 is now first and the moved column reports its new index.
    grid.moveColumn(0, 12);
    EXPECT_EQ(grid.column(12).fieldName(), "BBN");
    EXPECT_EQ(grid.column(0).fieldName(), "NUMMER");
    EXPECT_EQ(grid.column(12).index(), 12);
    // Field-name lookup ignores case and finds the moved column at its new place.
    EXPECT_EQ(grid.columnByFieldName("bbn"), &grid.column(12));
    grid.moveColumn(12, 99); // out of range: ignored
    EXPECT_EQ(grid.column(12).fieldName(), "BBN");
}
