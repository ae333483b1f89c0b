#pragma once

#include <QWidget>

class GridView;
class QLabel;
class QLineEdit;
class QPushButton;

// The find bar below the grid (Ctrl+F opens it; it is no dialog).
//
// The text typed is searched case-insensitively, as a substring, in the
// texts of the grid's visible columns as the grid shows them (RowMatcher),
// from the current row onwards, wrapping at the end. While typing, the
// current row counts; Enter and F3 (next()) start behind it, Shift+F3
// (previous()) searches backwards from the row before it. The found row
// becomes the current row and is scrolled into view; the bar then says
// "n of m" (the found row's place among all matching rows), or "no match".
// "Select all matches" selects every matching row in the grid (Ctrl+C then
// copies them, Ctrl+Delete deletes them). Esc closes the bar and gives the
// focus back to the grid.
//
// Text the table's code page cannot hold matches nothing. The view and its
// model outlive the bar. UI thread.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(GridView& view, QWidget* parent = nullptr);

    QLineEdit* textEdit() const { return m_text; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* selectAllButton() const { return m_selectAll; }

    // Shows the bar, with its text selected and the focus in it.
    void open();
    // Finds from the row behind the current row (F3, Enter), or from the
    // row before it backwards (Shift+F3). Opens the bar when it is closed.
    void next();
    void previous();
    // Selects every matching row; returns how many.
    int selectAllMatches();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Finds from model row `from` in the direction given and shows the result.
    void findFrom(int from, bool forward);
    void textChanged();

    GridView& m_view;
    QLineEdit* m_text = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_selectAll = nullptr;
};
