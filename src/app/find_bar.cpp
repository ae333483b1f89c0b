/*
 * Searches the visible columns of the price list table for a text converted to the table's code
 * page, moves the current cell to the next or previous matching row, and can select every matching
 * row. A background count, driven by a zero-interval timer one slice at a time, collects all
 * matches so that later steps become binary searches and the status can show "N of M". Any change
 * or reset of the table drops the count and the found row. "Select all matches" reuses a finished
 * count of the same text and fields, or else scans itself with an optional progress window, and
 * then keeps its result as the count.
 */
#include "app/find_bar.h"

#include "app/busy_scope.h"
#include "app/codepage.h"
#include "app/event_throttle.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/progress_dialog.h"
#include "base/windows1252.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"
#include "table/row_matcher.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <optional>

namespace {

// Rows one slice of the background count scans (some milliseconds).
constexpr int kCountSliceRows = 32768;
// A "Select all matches" scan that runs longer shows the progress window.
constexpr qint64 kShowProgressAfterMs = 500;
// Rows one step of that scan searches (on every core) before it looks at
// the clock and the Cancel button: about a tenth of a second.
constexpr int kSelectSliceRows = 1 << 20;

// The text in the table's code page; nullopt when it holds a character the
// code page lacks (no cell can hold it, so nothing matches).
std::optional<std::string> searchBytes(const QString& text) {
    // Each UTF-16 unit is mapped on its own with '\0' as the fallback, so a text that holds a NUL
    // character is also treated as having no match.
    std::string bytes;
    for (const QChar c : text) {
        const char byte = windows1252::fromUtf16(c.unicode(), '\0');
        if (byte == '\0')
            return std::nullopt;
        bytes.push_back(byte);
    }
    return bytes;
}

// The fields of the grid's visible columns, in grid order.
std::vector<const TField*> visibleFields(const TDBGrid& grid) {
    // Hidden columns and columns without a field are skipped; the order matters because a Count is
    // reused only when this vector compares equal.
    std::vector<const TField*> fields;
    for (int i = 0; i < grid.columnCount(); ++i) {
        const TColumn& column = grid.column(i);
        if (column.visible() && column.field())
            fields.push_back(column.field());
    }
    return fields;
}

} // namespace

// The matching rows of one search text in one set of fields, counted a
// slice at a time.
struct FindBar::Count {
    // Together with `fields`, the key that countFor and selectAllMatches compare to decide whether
    // this count can be reused.
    std::string bytes;
    std::vector<const TField*> fields;
    // Owned here so that each slice continues the same search where the previous one stopped.
    std::unique_ptr<RowMatcher> matcher;
    int next = 0; // the next row to look at
    // The table's row count when the count began; any change to the table drops the count, so it
    // stays valid.
    int rows = 0;
    // Ascending because slices are scanned in row order and appended.
    std::vector<int> matches; // ascending
    bool done() const { return next >= rows; }
};

FindBar::FindBar(GridView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("FindClose"));
    close->setText(QStringLiteral("\u00D7"));
    close->setToolTip(tr("Close (Esc)"));
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_view.setFocus();
    });
    layout->addWidget(close);
    layout->addWidget(new QLabel(tr("Find:"), this));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->installEventFilter(this);
    layout->addWidget(m_text, 1);
    auto* previousButton = new QPushButton(tr("&Previous"), this);
    previousButton->setObjectName(QStringLiteral("FindPrevious"));
    auto* nextButton = new QPushButton(tr("&Next"), this);
    nextButton->setObjectName(QStringLiteral("FindNext"));
    m_selectAll = new QPushButton(tr("Select &all matches"), this);
    m_selectAll->setObjectName(QStringLiteral("FindSelectAll"));
    // Also where the platform draws no mnemonics.
    m_selectAll->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    for (QPushButton* button : {previousButton, nextButton, m_selectAll}) {
        button->setAutoDefault(false);
        // Reached by Tab from the find field; a click leaves the focus there.
        button->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(button);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
    m_status->setMinimumWidth(90);
    layout->addWidget(m_status);

    // Interval 0: countSlice runs each time the event loop is idle, one slice per timeout, so
    // typing and drawing go on between slices.
    m_countTimer = new QTimer(this);
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &FindBar::countSlice);

    // textEdited fires only for the user's edits, so text set from code does not start a search.
    connect(m_text, &QLineEdit::textEdited, this, &FindBar::textChanged);
    connect(m_text, &QLineEdit::returnPressed, this, &FindBar::next);
    connect(previousButton, &QPushButton::clicked, this, &FindBar::previous);
    connect(nextButton, &QPushButton::clicked, this, &FindBar::next);
    connect(m_selectAll, &QPushButton::clicked, this, &FindBar::selectAllMatches);
    PriceListModel& model = m_view.priceListModel();
    // Both lead to tableChanged, because the row numbers in a count do not fit a changed table.
    connect(&model, &PriceListModel::tableRowsChanged, this, &FindBar::tableChanged);
    connect(&model, &QAbstractItemModel::modelReset, this, &FindBar::tableChanged);
    // The bar stays hidden until open(), next() or previous() shows it.
    hide();
}

FindBar::~FindBar() = default;

void FindBar::open() {
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        m_view.setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ShortcutOverride is accepted too, so the line edit does not claim Ctrl+C as its own shortcut;
// the action itself runs only on the KeyPress, so it happens once.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C and Ctrl+Delete in the find field act on the grid's rows: the
    // field would otherwise take them for its own text.
    if (watched == m_text &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool copy = key->matches(QKeySequence::Copy);
        const bool erase = key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier;
        if (copy || erase) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (copy)
                    emit copyRequested();
                else
                    m_view.deleteRowsCommand();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A count that is finished or was dropped is not counting.
bool FindBar::counting() const {
    return m_countTimer->isActive();
}

void FindBar::dropCount() {
    m_countTimer->stop();
    m_count.reset();
}

void FindBar::tableChanged() {
    dropCount();
    m_found = -1;
    m_status->clear();
}

// Repeated searches with the same text and fields continue the same count; otherwise a new count
// starts at row 0. The caller must have checked that the table exists.
FindBar::Count& FindBar::countFor(const std::string& bytes,
                                  const std::vector<const TField*>& fields) {
    const TCustomCsvDataSet* table = m_view.priceListModel().table();
    if (!m_count || m_count->bytes != bytes || m_count->fields != fields) {
        // A newer search replaces the count that runs.
        dropCount();
        m_count = std::make_unique<Count>();
        m_count->bytes = bytes;
        m_count->fields = fields;
        m_count->matcher = std::make_unique<RowMatcher>(*table, fields, bytes);
        m_count->rows = table->rowCount();
    }
    if (!m_count->done() && !m_countTimer->isActive())
        m_countTimer->start();
    return *m_count;
}

// With 100000 rows, the timeouts scan rows 0-32768, 32768-65536, 65536-98304 and 98304-100000; the
// fourth one stops the timer and shows the place.
void FindBar::countSlice() {
    if (!m_count || m_count->done()) {
        m_countTimer->stop();
        return;
    }
    Count& count = *m_count;
    const int end = std::min(count.rows, count.next + kCountSliceRows);
    const std::vector<int> slice = count.matcher->allMatches(count.next, end);
    count.matches.insert(count.matches.end(), slice.begin(), slice.end());
    count.next = end;
    if (count.done()) {
        m_countTimer->stop();
        showPlace();
    }
}

// m_found is itself a match, so lower_bound gives its 0-based position: matches {3, 9, 20} and
// m_found 9 show "2 of 3".
void FindBar::showPlace() {
    if (m_found < 0 || !m_count || !m_count->done())
        return;
    const std::vector<int>& all = m_count->matches;
    const auto place = std::lower_bound(all.begin(), all.end(), m_found) - all.begin();
    m_status->setText(tr("%1 of %2").arg(place + 1).arg(all.size()));
}

// Starts at the current row itself, so while typing the current row stays put if it still matches.
void FindBar::textChanged() {
    findFrom(m_view.priceListModel().currentRow(), true);
}

void FindBar::next() {
    if (!isVisible())
        open();
    findFrom(m_view.priceListModel().currentRow() + 1, true);
}

void FindBar::previous() {
    if (!isVisible())
        open();
    // With no current row (-1) this passes -1, which a finished count takes as "start from the
    // last row".
    const int current = m_view.priceListModel().currentRow();
    findFrom(current < 0 ? -1 : current - 1, false);
}

// Moves to the first matching row at or after `from` (forward) or at or before it (backward),
// wrapping around the table, and updates the status.
void FindBar::findFrom(int from, bool forward) {
    PriceListModel& model = m_view.priceListModel();
    const TCustomCsvDataSet* table = model.table();
    const QString text = m_text->text();
    m_found = -1;
    if (text.isEmpty() || !table || !table->active()) {
        dropCount();
        m_status->clear();
        return;
    }
    const std::optional<std::string> bytes = searchBytes(text);
    if (!bytes || table->rowCount() == 0 || model.currentRow() > table->rowCount()) {
        dropCount();
        m_status->setText(tr("no match"));
        return;
    }
    Count& count = countFor(*bytes, visibleFields(model.grid()));
    const int rows = table->rowCount();
    // A step past the last row wraps to the first one.
    if (from >= rows)
        from = 0; // behind the last row: wrap
    int found = -1;
    if (count.done()) {
        // Every match is known: the next one is a look-up.
        const std::vector<int>& all = count.matches;
        if (!all.empty()) {
            if (from < 0)
                from = forward ? 0 : rows - 1;
            // With matches {3, 9, 20}, forward from 10 gives 20 and from 21 wraps to 3; backward
            // from 8 gives 3 and from 2 wraps to 20.
            if (forward) {
                const auto at = std::lower_bound(all.begin(), all.end(), from);
                found = at == all.end() ? all.front() : *at;
            } else {
                const auto at = std::upper_bound(all.begin(), all.end(), from);
                found = at == all.begin() ? all.back() : *(at - 1);
            }
        }
    } else {
        // Walk from the row given to the first hit.
        found = count.matcher->find(from, forward);
    }
    if (found < 0) {
        m_status->setText(tr("no match"));
        return;
    }
    // The current index goes to the first column that is not hidden, so it lands on a visible
    // cell.
    int section = 0;
    while (section < model.columnCount() && m_view.isColumnHidden(section))
        ++section;
    const QModelIndex index = model.index(found, section);
    m_view.setCurrentIndex(index);
    m_view.scrollTo(index);
    m_found = found;
    // "counting..." stays until countSlice finishes the count and replaces it with the place.
    if (count.done())
        showPlace();
    else
        m_status->setText(tr("counting..."));
}

// Selects every matching row and returns how many there are; 0 for no usable text or table, no
// match, or a cancelled scan.
int FindBar::selectAllMatches() {
    PriceListModel& model = m_view.priceListModel();
    const TCustomCsvDataSet* table = model.table();
    const std::optional<std::string> bytes = searchBytes(m_text->text());
    if (!table || !table->active() || !bytes || bytes->empty() || model.columnCount() == 0) {
        m_status->setText(tr("no match"));
        return 0;
    }
    const std::vector<const TField*> fields = visibleFields(model.grid());
    std::vector<int> found;
    // A finished count of the same text and fields already holds every match, so no scan is
    // needed.
    if (m_count && m_count->done() && m_count->bytes == *bytes && m_count->fields == fields) {
        found = m_count->matches;
    } else {
        // The scan in slices; past half a second the progress window shows
        // and takes Cancel, while the rest of the window takes no input.
        const RowMatcher matcher(*table, fields, *bytes);
        const int rows = table->rowCount();
        QElapsedTimer clock;
        clock.start();
        // Emplaced only once the progress window shows; while it lives, that window is the one
        // allowed input.
        std::optional<BusyScope> busy;
        EventThrottle throttle(
            std::chrono::milliseconds(m_progress ? m_progress->interval() : 200));
        bool shown = false;
        for (int start = 0; start < rows; start += kSelectSliceRows) {
            const int end = std::min(rows, start + kSelectSliceRows);
            const std::vector<int> slice = matcher.allMatches(start, end);
            found.insert(found.end(), slice.begin(), slice.end());
            // Without a progress window the scan just runs to the end; after the last slice there
            // is nothing left to show progress for.
            if (!m_progress || end == rows)
                continue;
            if (!shown && clock.elapsed() > kShowProgressAfterMs) {
                busy.emplace();
                m_progress->setCaption(tr("Selecting matches...").toStdString());
                m_progress->setText({});
                m_progress->setMin(0);
                m_progress->setMax(static_cast<std::uint32_t>(rows));
                m_progress->setPosition(0);
                m_progress->show();
                busy->setAllowed(m_progress->window());
                shown = true;
            }
            // The position, the text and the Cancel check are all paced by the throttle, so a
            // Cancel click is seen at the next due update.
            if (shown && throttle.due()) {
                m_progress->setPosition(static_cast<std::uint32_t>(end));
                m_progress->setText(tr("Searched %1 of %2 rows, %3 matches")
                                        .arg(end)
                                        .arg(rows)
                                        .arg(found.size())
                                        .toStdString());
                m_progress->refresh();
                if (m_progress->cancelled())
                    break;
            }
        }
        // On cancel the partial `found` is dropped: nothing is selected and no count is kept.
        const bool cancelled = shown && m_progress->cancelled();
        if (shown)
            m_progress->hide();
        if (cancelled) {
            m_status->setText(QStringLiteral("cancelled"));
            return 0;
        }
        // The scan is the count: a count still running would only repeat it.
        dropCount();
        // Marked finished (next == rows), so Next and Previous then become look-ups and showPlace
        // can number them.
        m_count = std::make_unique<Count>();
        m_count->bytes = *bytes;
        m_count->fields = fields;
        m_count->matcher = std::make_unique<RowMatcher>(*table, fields, *bytes);
        m_count->rows = rows;
        m_count->next = rows;
        m_count->matches = found;
    }
    // Cleared so that the status reports the selection rather than a place among the matches.
    m_found = -1;
    m_view.selectModelRows(found);
    m_status->setText(found.empty() ? tr("no match") : tr("%1 selected").arg(found.size()));
    return static_cast<int>(found.size());
}
