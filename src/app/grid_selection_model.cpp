/*
 * Keeps the selected rows as two RowSelections: m_rows, the permanent part, and m_pending, the
 * rows named by the last select command, whose command (m_pendingCommand) is applied to m_rows
 * only when read (effective()) or made permanent (finalize()). Every change ends in changed(),
 * which points QItemSelectionModel's single held cell at the first selected row and emits
 * rowsSelectionChanged. Model insertions and removals finalize first, then shift the permanent
 * rows; a reset or layout change clears both sets.
 */
#include "app/grid_selection_model.h"

GridSelectionModel::GridSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                // Only top-level rows are tracked; with nothing selected there is nothing to move
                // and no signal is sent.
                if (parent.isValid() || (m_rows.empty() && m_pending.empty()))
                    return;
                // As QItemSelectionModel does, an insertion makes the
                // pending part of the selection permanent.
                finalize();
                // Qt's last is inclusive, so the count is last - first + 1: inserting rows 5 to 7
                // gives a count of 3.
                m_rows.rowsInserted(first, last - first + 1);
                changed();
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (parent.isValid() || (m_rows.empty() && m_pending.empty()))
                    return;
                // Likewise a removal.
                finalize();
                m_rows.rowsRemoved(first, last);
                changed();
            });
    connect(model, &QAbstractItemModel::modelReset, this, &GridSelectionModel::clearRows);
    // Rows change places: the records under the marks are others.
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridSelectionModel::clearRows);
}

bool GridSelectionModel::isRowSelected(int row) const {
    // A pending row answers by the pending command: under Toggle it flips its permanent state,
    // otherwise it is selected for Select and not for Deselect; other rows answer from m_rows.
    if (!m_pending.empty() && m_pending.contains(row)) {
        if (m_pendingCommand & QItemSelectionModel::Toggle)
            return !m_rows.contains(row);
        return (m_pendingCommand & QItemSelectionModel::Select) != 0;
    }
    return m_rows.contains(row);
}

RowSelection GridSelectionModel::effective() const {
    RowSelection result = m_rows;
    // Toggle takes precedence over Select and Select over Deselect, the same order isRowSelected()
    // uses.
    for (const RowSelection::Run& run : m_pending.runs()) {
        if (m_pendingCommand & QItemSelectionModel::Toggle)
            result.toggle(run.first, run.last);
        else if (m_pendingCommand & QItemSelectionModel::Select)
            result.add(run.first, run.last);
        else if (m_pendingCommand & QItemSelectionModel::Deselect)
            result.remove(run.first, run.last);
    }
    return result;
}

void GridSelectionModel::finalize() {
    if (m_pending.empty())
        return;
    m_rows = effective();
    m_pending.clear();
}

std::vector<int> GridSelectionModel::selectedModelRows() const {
    return m_pending.empty() ? m_rows.rows() : effective().rows();
}

void GridSelectionModel::setRows(const std::vector<int>& ascending) {
    m_pending.clear();
    m_rows.assign(ascending);
    const int rowCount = model()->rowCount();
    // Rows at or past the model's end are dropped: with 100 rows and a last selected row of 120,
    // rows 100 to 120 go.
    m_rows.remove(rowCount, m_rows.empty() ? 0 : std::max(rowCount, m_rows.runs().back().last));
    changed();
}

void GridSelectionModel::clearRows() {
    // No signal when neither set nor QItemSelectionModel holds anything, so repeated clears cause
    // no repaint.
    if (m_rows.empty() && m_pending.empty() && !hasSelection())
        return;
    m_rows.clear();
    m_pending.clear();
    changed();
}

void GridSelectionModel::select(const QItemSelection& selection,
                                QItemSelectionModel::SelectionFlags command) {
    if (command == QItemSelectionModel::NoUpdate)
        return;
    // The rows named, whatever columns the ranges span: the grid selects
    // whole rows.
    RowSelection named;
    const int rowCount = model()->rowCount();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model())
            continue;
        named.add(std::max(0, range.top()), std::min(rowCount - 1, range.bottom()));
    }
    if (command & QItemSelectionModel::Clear) {
        m_rows.clear();
        m_pending.clear();
    }
    // Order matters: Clear empties both sets first, then a command without Current makes the old
    // pending rows permanent before the new ones replace them; with Current the old pending rows
    // are dropped.
    if (!(command & QItemSelectionModel::Current))
        finalize();
    if (command & (QItemSelectionModel::Toggle | QItemSelectionModel::Select |
                   QItemSelectionModel::Deselect)) {
        m_pending = std::move(named);
        m_pendingCommand = command;
    }
    changed();
}

void GridSelectionModel::clear() {
    m_rows.clear();
    m_pending.clear();
    QItemSelectionModel::clear();
    emit rowsSelectionChanged();
}

void GridSelectionModel::reset() {
    m_rows.clear();
    m_pending.clear();
    QItemSelectionModel::reset();
    emit rowsSelectionChanged();
}

void GridSelectionModel::changed() {
    // QItemSelectionModel keeps one cell of the first selected row.
    int first = -1;
    if (m_pending.empty()) {
        first = m_rows.empty() ? -1 : m_rows.firstRow();
    } else {
        const RowSelection now = effective();
        first = now.empty() ? -1 : now.firstRow();
    }
    const QModelIndex cell = first >= 0 ? model()->index(first, 0) : QModelIndex();
    // QItemSelectionModel is changed only when its held cell differs from the wanted one, so its
    // own signals fire only on a real change of that cell.
    const QModelIndexList held = QItemSelectionModel::selectedIndexes();
    if (!cell.isValid()) {
        if (!held.isEmpty())
            QItemSelectionModel::select(QItemSelection(), QItemSelectionModel::Clear);
    } else if (held.size() != 1 || held.front() != cell) {
        QItemSelectionModel::select(QItemSelection(cell, cell),
                                    QItemSelectionModel::ClearAndSelect);
    }
    emit rowsSelectionChanged();
}
