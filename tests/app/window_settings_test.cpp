// The window's remembered settings: what one window saves, the next one
// restores; Reset Layout brings back a new window's layout; broken or
// foreign entries leave the defaults. Every test writes its own settings
// file in a temporary folder, never the user's.

#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/window_features.h"
#include "app/window_settings.h"
#include "app_test_support.h"
#include "base/code_pages.h"
#include "grid/db_grid.h"
#include "grid/price_list_grid.h"

#include <QAction>
#include <QHeaderView>
#include <QSettings>

namespace apptest {
namespace {

class WindowSettingsTest : public WindowTest {
protected:
    QString settingsFile() const { return QString::fromStdString(dir.file("trelm-viewer.conf")); }

    // A new window over the same folder and settings file, as a new run.
    TFORM_TRELMIMPORT& restart(std::vector<std::string> arguments = {}) {
        window->close();
        window.reset();
        TFORM_TRELMIMPORT& next = start(std::move(arguments));
        settings = new WindowSettings(next, settingsFile());
        settings->restore();
        return next;
    }

    std::vector<std::string> fieldOrder() const {
        std::vector<std::string> fields;
        for (int i = 0; i < window->dbGrid1().columnCount(); ++i)
            fields.push_back(window->dbGrid1().column(i).fieldName());
        return fields;
    }

    // The field names in the order the header shows them.
    std::vector<std::string> shownOrder() const {
        QHeaderView* header = window->gridView().horizontalHeader();
        std::vector<std::string> fields;
        for (int visual = 0; visual < header->count(); ++visual)
            fields.push_back(
                window->gridModel().columnAt(header->logicalIndex(visual))->fieldName());
        return fields;
    }

    static std::vector<std::string> defaultOrder() {
        return {PriceListGridColumns.begin(), PriceListGridColumns.end()};
    }

    WindowSettings* settings = nullptr; // a child of the window
};

TEST_F(WindowSettingsTest, NextWindowRestoresLayoutFoldersTypeAndCodePage) {
    writePriceList(dir, "list.txt", 20);
    TFORM_TRELMIMPORT& first = start({dir.file("list.txt")});
    settings = new WindowSettings(first, settingsFile());
    settings->restore(); // nothing stored yet: the defaults stay
    EXPECT_EQ(fieldOrder(), defaultOrder());

    first.resize(803, 517);
    // The user drags EAN to the front, hides INFO and widens BEZEICHNUNG.
    QHeaderView* header = first.gridView().horizontalHeader();
    TDBGrid& grid = first.dbGrid1();
    header->moveSection(grid.columnByFieldName("EAN")->index(), 0);
    grid.columnByFieldName("INFO")->setVisible(false);
    first.gridView().syncFromGrid();
    const int description = first.gridModel().sectionOf(grid.columnByFieldName("BEZEICHNUNG"));
    header->resizeSection(description, 333);
    first.fileDialogs().setOpenFolder(dir.file("lists"));
    first.saveDialog1().fileName = dir.file("out/Preise.xlsx");
    first.saveDialog1().filterIndex = 7;
    first.features().setImportCodePage(CodePage::Dos850);
    const std::vector<std::string> moved = fieldOrder();
    ASSERT_EQ(moved.front(), "EAN");
    settings->save();

    TFORM_TRELMIMPORT& next = restart();
    EXPECT_EQ(next.size(), QSize(803, 517));
    EXPECT_EQ(fieldOrder(), moved);
    EXPECT_EQ(shownOrder(), moved);
    TDBGrid& nextGrid = next.dbGrid1();
    EXPECT_FALSE(nextGrid.columnByFieldName("INFO")->visible());
    EXPECT_TRUE(next.gridView().horizontalHeader()->isSectionHidden(
        next.gridModel().sectionOf(nextGrid.columnByFieldName("INFO"))));
    TColumn* nextDescription = nextGrid.columnByFieldName("BEZEICHNUNG");
    EXPECT_EQ(nextDescription->width(), 333);
    EXPECT_TRUE(next.gridView().userSized(*nextDescription));
    // A column the user never sized is fitted again, not frozen.
    EXPECT_FALSE(next.gridView().userSized(*nextGrid.columnByFieldName("NUMMER")));
    EXPECT_EQ(next.fileDialogs().openFolder(), dir.file("lists"));
    EXPECT_EQ(next.saveDialog1().filterIndex, 7);
    // The proposed name lies in the last folder and carries the type's
    // extension, so that the type the dialog shows is the one written.
    EXPECT_EQ(next.saveDialog1().fileName, dir.file("out/DBGridExport.xlsx"));
    EXPECT_EQ(next.features().importCodePage(), CodePage::Dos850);

    // The export dialog is shown with what was remembered.
    dialogs.answerSave(std::nullopt);
    next.export1Click();
    ASSERT_EQ(dialogs.proposed.size(), 1u);
    EXPECT_EQ(dialogs.proposed[0].filterIndex, 7);
    EXPECT_EQ(dialogs.proposed[0].fileName, dir.file("out/DBGridExport.xlsx"));
}

TEST_F(WindowSettingsTest, ResetLayoutBringsBackTheNewWindowsLayout) {
    writePriceList(dir, "list.txt", 20);
    TFORM_TRELMIMPORT& first = start({dir.file("list.txt")});
    const QSize newSize = first.size();
    const QPoint newPosition = first.pos();
    settings = new WindowSettings(first, settingsFile());
    settings->restore();
    TDBGrid& grid = first.dbGrid1();
    const int fittedNumber = grid.columnByFieldName("NUMMER")->width();

    first.resize(900, 600);
    first.move(20, 30);
    first.gridView().horizontalHeader()->moveSection(0, 5);
    grid.columnByFieldName("UVP")->setVisible(false);
    first.gridView().syncFromGrid();
    first.gridView().horizontalHeader()->resizeSection(
        first.gridModel().sectionOf(grid.columnByFieldName("NUMMER")), fittedNumber + 150);
    first.saveDialog1().filterIndex = 4;
    settings->save();

    TFORM_TRELMIMPORT& next = restart({dir.file("list.txt")});
    ASSERT_NE(fieldOrder(), defaultOrder());
    ASSERT_NE(next.size(), newSize);
    ASSERT_NE(settings->resetLayoutAction(), nullptr);
    settings->resetLayoutAction()->trigger();

    EXPECT_EQ(next.size(), newSize);
    EXPECT_EQ(next.pos(), newPosition);
    EXPECT_EQ(fieldOrder(), defaultOrder());
    EXPECT_EQ(shownOrder(), defaultOrder());
    TDBGrid& nextGrid = next.dbGrid1();
    for (int i = 0; i < nextGrid.columnCount(); ++i) {
        SCOPED_TRACE(nextGrid.column(i).fieldName());
        EXPECT_TRUE(nextGrid.column(i).visible());
        EXPECT_FALSE(next.gridView().userSized(nextGrid.column(i)));
    }
    EXPECT_EQ(nextGrid.columnByFieldName("NUMMER")->width(), fittedNumber);
    // Not part of the layout: the export type stays.
    EXPECT_EQ(next.saveDialog1().filterIndex, 4);

    // What is saved after the reset is the default layout again.
    settings->save();
    restart();
    EXPECT_EQ(fieldOrder(), defaultOrder());
    EXPECT_EQ(window->size(), newSize);
}

TEST_F(WindowSettingsTest, ForeignOrBrokenEntriesLeaveTheDefaults) {
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        file.beginWriteArray(QStringLiteral("columns"));
        const char* fields[] = {"NOSUCHFIELD", "MWST", "MWST", "BBN", "NUMMER"};
        for (int i = 0; i < 5; ++i) {
            file.setArrayIndex(i);
            file.setValue(QStringLiteral("field"), QString::fromLatin1(fields[i]));
            file.setValue(QStringLiteral("visible"), false);
            file.setValue(QStringLiteral("width"), -40);
        }
        file.endArray();
        file.setValue(QStringLiteral("export/type"), 99);
        file.setValue(QStringLiteral("import/codePage"), QStringLiteral("EBCDIC"));
        file.setValue(QStringLiteral("window/geometry"), QByteArray("not a geometry"));
    }
    TFORM_TRELMIMPORT& window = start();
    const QSize newSize = window.size();
    settings = new WindowSettings(window, settingsFile());
    settings->restore();

    // Known fields move to the front in the stored order, once each; the
    // rest keep their order behind them.
    std::vector<std::string> expected = {"MWST", "BBN", "NUMMER"};
    for (const std::string_view name : PriceListGridColumns)
        if (name != "MWST" && name != "BBN" && name != "NUMMER")
            expected.emplace_back(name);
    EXPECT_EQ(fieldOrder(), expected);
    // All stored as hidden: one column is shown all the same.
    EXPECT_EQ(window.dbGrid1().visibleColumnCount(), int(PriceListGridColumns.size()) - 3);
    EXPECT_FALSE(window.gridView().userSized(*window.dbGrid1().columnByFieldName("MWST")));
    EXPECT_EQ(window.saveDialog1().filterIndex, 1);
    EXPECT_EQ(window.saveDialog1().fileName, "DBGridExport.doc");
    EXPECT_EQ(window.features().importCodePage(), CodePage::Automatic);
    EXPECT_EQ(window.size(), newSize);
}

TEST_F(WindowSettingsTest, AllColumnsStoredHiddenKeepOneVisible) {
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        file.beginWriteArray(QStringLiteral("columns"));
        for (int i = 0; i < int(PriceListGridColumns.size()); ++i) {
            file.setArrayIndex(i);
            file.setValue(QStringLiteral("field"),
                          QString::fromLatin1(PriceListGridColumns[std::size_t(i)].data()));
            file.setValue(QStringLiteral("visible"), false);
        }
        file.endArray();
    }
    TFORM_TRELMIMPORT& window = start();
    settings = new WindowSettings(window, settingsFile());
    settings->restore();
    EXPECT_EQ(window.dbGrid1().visibleColumnCount(), 1);
}

} // namespace
} // namespace apptest
