/*
 * Column attributes are resolved on each read. A value set on the column wins; otherwise the bound
 * field supplies it, looked up again through the grid's data source on every call, or else the
 * grid does. The grid owns its columns through unique_ptr, so reordering moves only the pointers
 * and each TColumn keeps its address and its grid reference.
 */
#include "grid/db_grid.h"

#include "base/ascii_text.h"
#include "db/data_set.h"
#include "db/data_source.h"

#include <algorithm>

// The position is found by comparing addresses in a linear scan, so it follows moveColumn without
// stored state; -1 when no entry of the grid is this object.
int TColumn::index() const {
    for (int i = 0; i < m_grid.columnCount(); ++i)
        if (&m_grid.column(i) == this)
            return i;
    return -1;
}

// There is no cached pointer, so a changed data source or data set takes effect on the next call;
// nullptr without a data set or with an empty field name.
TField* TColumn::field() const {
    TDataSet* dataSet = m_grid.dataSet();
    if (!dataSet || m_fieldName.empty())
        return nullptr;
    return dataSet->findField(m_fieldName);
}

std::string TColumn::titleCaption() const {
    if (m_titleCaption)
        return *m_titleCaption;
    if (const TField* f = field())
        return f->displayName();
    return m_fieldName;
}

TAlignment TColumn::alignment() const {
    if (m_alignment)
        return *m_alignment;
    if (const TField* f = field())
        return f->alignment();
    return TAlignment::taLeftJustify;
}

TColor TColumn::color() const {
    return m_color.value_or(m_grid.color());
}
TFont TColumn::font() const {
    return m_font.value_or(m_grid.font());
}
TColor TColumn::titleColor() const {
    return m_titleColor.value_or(m_grid.fixedColor());
}
TFont TColumn::titleFont() const {
    return m_titleFont.value_or(m_grid.titleFont());
}

// The default width comes from the grid's current metrics, e.g. display width 10, average char
// width 7, padding 4 gives 10 * 7 + 4 = 74 pixels.
int TColumn::width() const {
    if (m_width)
        return *m_width;
    if (const TField* f = field())
        return f->displayWidth() * m_grid.averageCharWidth() + m_grid.cellPadding();
    return 64;
}

// Field name and visibility are kept; only the optional overrides are cleared.
void TColumn::restoreDefaults() {
    m_titleCaption.reset();
    m_alignment.reset();
    m_color.reset();
    m_font.reset();
    m_titleColor.reset();
    m_titleFont.reset();
    m_width.reset();
}

TDBGrid::TDBGrid(TComponent* owner)
    : TComponent(owner) {
    m_font.color = Colors::clWindowText;
    m_titleFont.color = Colors::clWindowText;
}

TDBGrid::~TDBGrid() = default;

TDataSet* TDBGrid::dataSet() const {
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

// The returned reference stays valid across moveColumn, since only the owning pointer moves.
TColumn& TDBGrid::addColumn(const std::string& fieldName) {
    m_columns.push_back(std::make_unique<TColumn>(*this));
    m_columns.back()->setFieldName(fieldName);
    return *m_columns.back();
}

// Invalid indices or from == to leave the order as it is. Insert happens after the erase, so `to`
// counts in the shortened list: moving 0 to 2 in [A,B,C,D] gives [B,C,A,D].
void TDBGrid::moveColumn(int from, int to) {
    const int count = columnCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Taking ownership first keeps the erase from destroying the column.
    auto column = std::move(m_columns[from]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, std::move(column));
}

TColumn* TDBGrid::columnByFieldName(const std::string& fieldName) const {
    for (const auto& c : m_columns)
        if (equalsIgnoreCase(c->fieldName(), fieldName))
            return c.get();
    return nullptr;
}

int TDBGrid::visibleColumnCount() const {
    return static_cast<int>(std::count_if(m_columns.begin(), m_columns.end(),
                                          [](const auto& c) { return c->visible(); }));
}
