#pragma once

#include "db/data_source.h"
#include "table/csv_data_set.h"

#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <vector>

class TColumn;
class TCustomCsvDataSet;
class TDBGrid;
class TField;

// The grid's data as a Qt table model: one model column per column of the
// TDBGrid, one model row per row of the table behind it.
//
// Columns: model column c is the TColumn that stood at grid position c when
// the model was (re)built. The view may move sections; it keeps the grid's
// column order equal to its visual order, so the model's column never changes
// meaning while the view lives (see GridView).
//
// Rows: model row r is table row r (rowAt / fieldValueAt, which never move
// the table's cursor). While a record is being inserted and not yet posted,
// an extra model row stands where it will go (after the last row for an
// append) and shows the pending values; its indicator is "*".
//
// Texts: cell texts are code-page bytes, decoded by fromCodePage(); the
// prices show in the locale's currency format like the field's display text.
//
// The model follows the table through a data link: on every notification
// it takes the table's row changes (TCustomCsvDataSet::takeRowsChanges) and
// reports exactly those rows (rows inserted and removed where they are,
// rows rewritten as changed; a sort or a long run of changes as a reset),
// so that the view's current row and selection follow their records; then
// it emits currentRecordChanged with the model row of the table's cursor. Not owning: the grid, its
// data source and table outlive the model.
class PriceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The indicator texts of the vertical header.
    static const QString CurrentIndicator; // "▶" (U+25B6)
    static const QString InsertIndicator;  // "*"

    explicit PriceListModel(TDBGrid& grid, QObject* parent = nullptr);
    ~PriceListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TDBGrid& grid() const { return m_grid; }
    // The table behind the grid when it is a CSV table, else nullptr.
    TCustomCsvDataSet* table() const;
    // The grid column of model column `section`.
    TColumn* columnAt(int section) const;
    // The model column that shows grid column `column`, -1 when none.
    int sectionOf(const TColumn* column) const;

    // The model row of the table's cursor (the pending row while inserting),
    // -1 when the table is closed or empty.
    int currentRow() const { return m_currentRow; }
    // The table row of model row `row`, -1 for the pending row.
    int tableRow(int row) const;
    // Whether the model is announcing the table's row changes now: a view
    // that moves its current row meanwhile must not move the table's
    // cursor (the model then says where the cursor stands).
    bool announcing() const { return m_announcing; }
    // Whether model row `row` is the pending (inserted, unposted) record.
    bool isPendingRow(int row) const { return m_pendingRow >= 0 && row == m_pendingRow; }

    // Rebuilds the column list from the grid (columns added or replaced).
    void resetColumns();
    // Brings rows and the current row in line with the table; called on
    // every change notification of the data source.
    void refresh();
    // Shows the rows the table took since the model last looked, while its
    // controls are suspended and send no notifications (an import on its
    // way): they are announced as inserted, and the current row stays where
    // it is. The refresh when the controls resume brings the rest and the
    // table's cursor. Nothing happens while a record is being inserted.
    void showArrivedRows();

signals:
    // The table's cursor stands on model row `row` (-1: none).
    void currentRecordChanged(int row);
    // The table's rows changed (inserted, removed, rewritten, reordered);
    // the model's own signals have said which. Not for cursor moves.
    void tableRowsChanged();

private:
    class Link;
    // Reports the table's row changes as the model's row signals; a change
    // that does not fit the rows known resets the model.
    void applyTableChanges(std::vector<TCustomCsvDataSet::RowsChange> changes, int tableRows);
    // The text of one cell as the grid shows it.
    QString cellText(int row, int section) const;

    TDBGrid& m_grid;
    std::unique_ptr<Link> m_link;
    std::vector<TColumn*> m_columns;
    int m_rowCount = 0;
    int m_currentRow = -1;
    int m_pendingRow = -1;
    // While applyTableChanges() announces them: the table's changes, and
    // the first not yet announced (tableRow() carries rows through the rest).
    std::vector<TCustomCsvDataSet::RowsChange> m_changes;
    std::size_t m_unannounced = 0;
    bool m_announcing = false;
};

// The text a grid shows for `value` of `field`: empty for null; a currency
// float in the currency format, other floats in the general format with the
// locale's decimal separator, integers in decimal, texts unchanged. The
// same as the field's display text for a record holding `value`.
std::string displayTextOf(const TField& field, const std::optional<FieldValue>& value);
