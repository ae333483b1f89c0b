#pragma once

#include "db/field.h"
#include "grid/component.h"
#include "grid/font.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TDataSource;
class TDataSet;
class TDBGrid;

// One column of a data grid. Each attribute either has a value of the
// column's own or takes the one of its field or grid:
//   title caption  <- the field's display name, else the column's field name
//   alignment      <- the field's alignment, else left
//   colour, font   <- the grid's colour and font
//   title colour   <- the grid's fixed colour; title font <- the grid's title font
//   width          <- the field's display width in characters times the
//                     grid's average character width, plus 4; 64 without field
// A column belongs to its grid, which owns it.
class TColumn {
public:
    explicit TColumn(TDBGrid& grid)
        : m_grid(grid) {}

    TDBGrid& grid() const { return m_grid; }
    // Index in the grid's column order.
    int index() const;

    const std::string& fieldName() const { return m_fieldName; }
    void setFieldName(const std::string& name) { m_fieldName = name; }
    // The field of the grid's table whose name is the column's field name
    // (letter case ignored), or nullptr.
    TField* field() const;

    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    std::string titleCaption() const;
    void setTitleCaption(const std::string& caption) { m_titleCaption = caption; }
    TAlignment alignment() const;
    void setAlignment(TAlignment alignment) { m_alignment = alignment; }
    TColor color() const;
    void setColor(TColor color) { m_color = color; }
    TFont font() const;
    void setFont(const TFont& font) { m_font = font; }
    TColor titleColor() const;
    void setTitleColor(TColor color) { m_titleColor = color; }
    TFont titleFont() const;
    void setTitleFont(const TFont& font) { m_titleFont = font; }
    int width() const;
    void setWidth(int pixels) { m_width = pixels; }

    // Drop the column's own value so the default applies again.
    void restoreDefaults();

private:
    TDBGrid& m_grid;
    std::string m_fieldName;
    bool m_visible = true;
    std::optional<std::string> m_titleCaption;
    std::optional<TAlignment> m_alignment;
    std::optional<TColor> m_color;
    std::optional<TFont> m_font;
    std::optional<TColor> m_titleColor;
    std::optional<TFont> m_titleFont;
    std::optional<int> m_width;
};

// The data grid as the exporters and the window's view see it: a data source,
// the columns in grid order with their attributes, and the grid's fonts and
// colours. It draws nothing; the window's view displays it.
class TDBGrid : public TComponent {
public:
    explicit TDBGrid(TComponent* owner = nullptr);
    ~TDBGrid() override;

    TDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TDataSource* source) { m_dataSource = source; }
    // The table behind the data source, or nullptr.
    TDataSet* dataSet() const;

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    TColumn& column(int index) const { return *m_columns[index]; }
    TColumn& addColumn(const std::string& fieldName);
    void clearColumns() { m_columns.clear(); }
    // Moves the column at `from` so that it stands at `to` (grid order).
    void moveColumn(int from, int to);
    // The first column bound to that field name (letter case ignored), or nullptr.
    TColumn* columnByFieldName(const std::string& fieldName) const;
    int visibleColumnCount() const;

    const TFont& font() const { return m_font; }
    void setFont(const TFont& font) { m_font = font; }
    const TFont& titleFont() const { return m_titleFont; }
    void setTitleFont(const TFont& font) { m_titleFont = font; }
    TColor color() const { return m_color; }
    void setColor(TColor color) { m_color = color; }
    TColor fixedColor() const { return m_fixedColor; }
    void setFixedColor(TColor color) { m_fixedColor = color; }
    // Colour of every second screen row; clWindow-like when equal to color().
    TColor alternateRowColor() const { return m_alternateRowColor; }
    void setAlternateRowColor(TColor color) { m_alternateRowColor = color; }
    // Average character width of the cell font in pixels, used for default
    // column widths; the window's view sets it from the real font.
    int averageCharWidth() const { return m_averageCharWidth; }
    void setAverageCharWidth(int pixels) { m_averageCharWidth = pixels; }
    // Pixels a cell takes beside its text (margins and the grid line), added
    // to the default column widths; the window's view sets it from its style.
    int cellPadding() const { return m_cellPadding; }
    void setCellPadding(int pixels) { m_cellPadding = pixels; }

private:
    TDataSource* m_dataSource = nullptr;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    TFont m_font;
    TFont m_titleFont;
    TColor m_color = Colors::clWindow;
    TColor m_fixedColor = Colors::clBtnFace;
    TColor m_alternateRowColor = Colors::clWindow;
    int m_averageCharWidth = 7;
    int m_cellPadding = 4;
};
