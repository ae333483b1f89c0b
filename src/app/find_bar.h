#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class GridView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class RowMatcher;
class TField;
class TProgressDialog;

// The find bar below the grid (Ctrl+F opens it; it is no dialog).
//
// The text typed is searched case-insensitively, as a substring, in the
// texts of the grid's visible columns as the grid shows them (RowMatcher),
// from the current row onwards, wrapping at the end. While typing, the
// current row counts; Enter and F3 (next()) start behind it, Shift+F3
// (previous()) searches backwards from the row before it. A search walks
// from there and stops at the first matching row, which becomes the current
// row and is scrolled into view.
//
// The bar then says "n of m" (the found row's place among all matching
// rows) or "no match". The count is made on the event loop a slice of rows
// at a time, so a keystroke never waits for a scan of the whole table; the
// bar says "counting..." until it is done. A newer search replaces a count
// that still runs, and the matching rows counted serve later searches for
// the same text until the table or the visible columns change. When the
// table changes under the bar (rows imported, deleted, sorted, cleared) the
// count is dropped and the "n of m" cleared.
//
// "Select all matches" (Alt+A) selects every matching row in the grid in
// one step, as ranges of neighbouring rows; a scan that runs longer than
// half a second shows the window's progress window with Cancel (a cancelled
// scan leaves the selection as it was). Ctrl+C and Ctrl+Delete act on the
// grid's rows also while the focus is in the find field (copyRequested,
// GridView::deleteRowsCommand). Esc closes the bar and gives the focus back
// to the grid.
//
// Text the table's code page cannot hold matches nothing. The view and its
// model outlive the bar, the progress dialog too. UI thread.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(GridView& view, QWidget* parent = nullptr);
    ~FindBar() override;

    QLineEdit* textEdit() const { return m_text; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* selectAllButton() const { return m_selectAll; }

    // The progress window of a long "Select all matches" (none: no window).
    void setProgressDialog(TProgressDialog* dialog) { m_progress = dialog; }

    // Shows the bar, with its text selected and the focus in it.
    void open();
    // Finds from the row behind the current row (F3, Enter), or from the
    // row before it backwards (Shift+F3). Opens the bar when it is closed.
    void next();
    void previous();
    // Selects every matching row; returns how many (0 also when cancelled).
    int selectAllMatches();
    // Whether a count of the matches still runs.
    bool counting() const;

signals:
    // Ctrl+C in the find field: the grid's rows are to be copied.
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Count;
    // Finds from model row `from` in the direction given and shows the result.
    void findFrom(int from, bool forward);
    void textChanged();
    // The table changed under the bar: the count and the "n of m" go.
    void tableChanged();
    // Starts counting the matches of `bytes` in `fields` unless the count
    // for them is running or done; returns it.
    Count& countFor(const std::string& bytes, const std::vector<const TField*>& fields);
    // One slice of the running count; shows the result when it is done.
    void countSlice();
    void showPlace();
    void dropCount();

    GridView& m_view;
    QLineEdit* m_text = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_selectAll = nullptr;
    TProgressDialog* m_progress = nullptr;
    QTimer* m_countTimer = nullptr;
    std::unique_ptr<Count> m_count;
    // The model row of the last find's hit, -1 when none is shown.
    int m_found = -1;
};
