#pragma once

#include "app/row_selection.h"

#include <QItemSelectionModel>
#include <vector>

// The grid's selection: whole rows, kept as a RowSelection rather than in
// QItemSelectionModel's list of ranges, whose every question ("is this cell
// selected?", asked for each cell painted) walks all the ranges; 500,000
// selected rows made each paint of the grid take seconds.
//
// The view's selection commands arrive through select() as usual and are
// applied the way QItemSelectionModel applies them: a command with Current
// replaces the pending part of the selection (a drag, Shift+arrow), one
// without it first makes the pending part permanent; Clear, Select,
// Deselect and Toggle act on whole rows. setRows() replaces the selection
// in one step.
//
// What QItemSelectionModel itself holds is one cell, the first cell of the
// first selected row (none when no row is selected), so that its own
// questions (hasSelection(), clearSelection(), which does nothing when it
// holds nothing) still answer sensibly; isRowSelected() and selectedRows()
// here are the grid's answers, and the view paints from isRowSelected().
//
// Rows inserted into or removed from the model move the selection with
// their records; a reset clears it. UI thread; the model outlives this.
class GridSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit GridSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    bool isRowSelected(int row) const;
    // The selected rows, ascending.
    std::vector<int> selectedModelRows() const;
    // Selects exactly `ascending` (rows of the model, sorted).
    void setRows(const std::vector<int>& ascending);
    // No row selected.
    void clearRows();

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection,
                QItemSelectionModel::SelectionFlags command) override;
    void clear() override;
    void reset() override;

signals:
    // The selected rows changed (the view repaints).
    void rowsSelectionChanged();

private:
    // The selection as it stands: the permanent part with the pending one
    // applied.
    RowSelection effective() const;
    // Makes the pending part permanent.
    void finalize();
    // Points QItemSelectionModel's own cell at the first selected row and
    // tells the view.
    void changed();

    RowSelection m_rows;
    RowSelection m_pending;
    QItemSelectionModel::SelectionFlags m_pendingCommand = QItemSelectionModel::NoUpdate;
};
