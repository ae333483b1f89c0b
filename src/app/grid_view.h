#pragma once

#include <QTableView>
#include <exception>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class GridHeader;
class GridSelectionModel;
class PriceListModel;
class QAbstractButton;
class TColumn;
class TDBGrid;
struct TFont;

// The Qt view of the window's TDBGrid. It displays that same grid object:
// column order, visibility and widths live in the TDBGrid, because the
// exporters read them there.
//
// - Columns: the header's visual order always equals the grid's column order;
//   a section the user moves moves the grid's column; hidden sections are the
//   grid's invisible columns; a section the user resizes sets the column's
//   width. The last visible column stretches over the room the indicator and
//   the other columns leave, also after resizes and changes of visibility.
// - Rows: whole rows are selected; a plain click selects the clicked row,
//   Ctrl-click adds or removes one, Shift-click selects a range. The table's
//   cursor follows the current row (userMovedTo), and the current row follows
//   the table's cursor when the table moves it (import, sort, delete); the
//   selection stays on its records when rows change elsewhere.
// - Look: every second row counted from the top row on screen is painted in
//   the grid's alternate row colour; the vertical header is the indicator
//   column (current row, "*" while inserting); cell text wraps at word
//   boundaries; a cell or title whose text is cut off shows it as a tooltip.
//   A number (a numeric, date or time field) that does not fit its cell is
//   never drawn in part: the cell shows the fill mark "###" (as many '#' as
//   fit) and the number as its tooltip.
// - Default widths: each column is as wide as its title with room for a sort
//   marker, and as its widest cell text, measured as rows arrive (all rows
//   of a batch of up to 2,000, else 2,000 spread over it, so that a million
//   rows cost about a tenth of a second, see bench_window). Fitted widths
//   only grow; a column the user has resized keeps the user's width. The
//   widths are the grid's column widths, which the XML export reports.
// - Title clicks go to the window (titleClicked); Qt's own sorting is off.
// - The top-left corner shows a small downward triangle; a click on it asks
//   for the column chooser (cornerClicked).
// - A keyboard move without Shift clears the selection and marks the row it
//   arrives at; Shift+move extends the selection.
// - Ctrl+Delete deletes exactly the rows shown marked, or the current row
//   when none is, without asking (through the rows deleter, else
//   deleteTableRows); afterwards the current
//   row, the indicator and the table's cursor are the same row. No cell can
//   be edited.
// The grid and the model are not owned and outlive the view.
class GridView : public QTableView {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const std::exception& error)>;

    GridView(TDBGrid& grid, PriceListModel& model, QWidget* parent = nullptr);

    TDBGrid& grid() const { return m_grid; }
    PriceListModel& priceListModel() const { return m_model; }
    GridHeader* titleHeader() const { return m_header; }
    QAbstractButton* cornerButton() const { return m_cornerButton; }
    // The selected rows (the view's selection model).
    GridSelectionModel& rowSelection() const { return *m_selection; }

    // Errors of the grid's own commands (Ctrl+Delete, moving the cursor).
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }
    // Where Ctrl+Delete sends the table rows to delete (the window's
    // session, which records them to undo); none: deleteTableRows.
    using RowsDeleter = std::function<void(std::vector<int> tableRows)>;
    void setRowsDeleter(RowsDeleter deleter) { m_deleteRows = std::move(deleter); }

    // Applies the grid's column order, visibility and widths to the view.
    void syncFromGrid();
    // Deletes the selected rows, or the current row when none is selected.
    // Raises what the table's delete raises.
    void deleteCurrentOrSelectedRows();
    // Ctrl+Delete: deleteCurrentOrSelectedRows(), its error reported.
    void deleteRowsCommand();
    // Selects exactly the model rows `rows` (ascending), whole rows, in one
    // step (500,000 rows of a million in a few hundredths of a second).
    void selectModelRows(const std::vector<int>& rows);
    // The model rows selected now, ascending.
    std::vector<int> selectedModelRows() const;
    // Whether the text of the cell at `index` does not fit its cell.
    bool cellTextCutOff(const QModelIndex& index) const;
    // The text the cell at `index` shows now: its own, or the fill mark.
    QString shownText(const QModelIndex& index) const;
    // Whether model column `section` shows numbers.
    bool isNumberColumn(int section) const;
    // Widens the columns the user has not sized to fit the texts of model
    // rows `first` to `last` (a sample of them when there are many).
    void fitColumnsToRows(int first, int last);
    // Whether model row `row` is painted in the alternate row colour now.
    bool isAlternateRow(int row) const;
    // Whether the user has sized `column` (fitting leaves it alone).
    bool userSized(const TColumn& column) const { return m_userSized.count(&column) != 0; }
    // Gives `column` a width as the user's own: fitting leaves it alone.
    void setUserWidth(TColumn& column, int width);
    // Forgets every width: each column is fitted to its title and the rows
    // again, as in a new window.
    void refitAllColumns();

    static QFont toQFont(const TFont& font);

signals:
    void titleClicked(int gridColumnIndex);
    void cornerClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RowDelegate;
    void followTableCursor(int row);
    void sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void sectionResized(int logicalIndex, int oldSize, int newSize);
    void reportError(const std::exception& error);
    // The width a section's title needs, sort marker included.
    int titleWidth(int section) const;
    int lastVisibleVisualIndex() const;

    TDBGrid& m_grid;
    PriceListModel& m_model;
    GridHeader* m_header = nullptr;
    GridSelectionModel* m_selection = nullptr;
    QAbstractButton* m_cornerButton = nullptr;
    ErrorHandler m_onError;
    RowsDeleter m_deleteRows;
    // Per model column: the widest cell text measured, in pixels.
    std::vector<int> m_widestText;
    // The width each column was last fitted to, and the columns the user
    // has sized (which are fitted no more).
    std::unordered_map<const TColumn*, int> m_fittedWidth;
    std::unordered_set<const TColumn*> m_userSized;
    // Set while the view changes itself to match the grid or the table, so
    // that the change is not applied back.
    bool m_syncing = false;
    // What a drag with Ctrl does to the rows it passes: the answer of the
    // Ctrl+click that started it.
    mutable QItemSelectionModel::SelectionFlags m_ctrlDragCommand = QItemSelectionModel::NoUpdate;
};
