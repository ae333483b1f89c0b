#include "app/find_bar.h"

#include "app/codepage.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "base/windows1252.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"
#include "table/row_matcher.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <optional>

namespace {

// The text in the table's code page; nullopt when it holds a character the
// code page lacks (no cell can hold it, so nothing matches).
std::optional<std::string> searchBytes(const QString& text) {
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
    std::vector<const TField*> fields;
    for (int i = 0; i < grid.columnCount(); ++i) {
        const TColumn& column = grid.column(i);
        if (column.visible() && column.field())
            fields.push_back(column.field());
    }
    return fields;
}

} // namespace

FindBar::FindBar(GridView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("FindClose"));
    close->setText(QStringLiteral("\u00D7"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_view.setFocus();
    });
    layout->addWidget(close);
    layout->addWidget(new QLabel(QStringLiteral("Find:"), this));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    layout->addWidget(m_text, 1);
    auto* previousButton = new QPushButton(QStringLiteral("Previous"), this);
    previousButton->setObjectName(QStringLiteral("FindPrevious"));
    auto* nextButton = new QPushButton(QStringLiteral("Next"), this);
    nextButton->setObjectName(QStringLiteral("FindNext"));
    m_selectAll = new QPushButton(QStringLiteral("Select all matches"), this);
    m_selectAll->setObjectName(QStringLiteral("FindSelectAll"));
    for (QPushButton* button : {previousButton, nextButton, m_selectAll}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
    m_status->setMinimumWidth(90);
    layout->addWidget(m_status);

    connect(m_text, &QLineEdit::textEdited, this, &FindBar::textChanged);
    connect(m_text, &QLineEdit::returnPressed, this, &FindBar::next);
    connect(previousButton, &QPushButton::clicked, this, &FindBar::previous);
    connect(nextButton, &QPushButton::clicked, this, &FindBar::next);
    connect(m_selectAll, &QPushButton::clicked, this, &FindBar::selectAllMatches);
    hide();
}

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
    const int current = m_view.priceListModel().currentRow();
    findFrom(current < 0 ? -1 : current - 1, false);
}

void FindBar::findFrom(int from, bool forward) {
    PriceListModel& model = m_view.priceListModel();
    const TCustomCsvDataSet* table = model.table();
    const QString text = m_text->text();
    if (text.isEmpty() || !table || !table->active()) {
        m_status->clear();
        return;
    }
    const std::optional<std::string> bytes = searchBytes(text);
    if (!bytes || table->rowCount() == 0 || model.currentRow() > table->rowCount()) {
        m_status->setText(QStringLiteral("no match"));
        return;
    }
    const RowMatcher matcher(*table, visibleFields(model.grid()), *bytes);
    const int rows = table->rowCount();
    if (from >= rows)
        from = 0; // behind the last row: wrap
    const int found = matcher.find(from, forward);
    if (found < 0) {
        m_status->setText(QStringLiteral("no match"));
        return;
    }
    int section = 0;
    while (section < model.columnCount() && m_view.isColumnHidden(section))
        ++section;
    const QModelIndex index = model.index(found, section);
    m_view.setCurrentIndex(index);
    m_view.scrollTo(index);
    const std::vector<int> all = matcher.allMatches();
    const auto place = std::lower_bound(all.begin(), all.end(), found) - all.begin();
    m_status->setText(QStringLiteral("%1 of %2").arg(place + 1).arg(all.size()));
}

int FindBar::selectAllMatches() {
    PriceListModel& model = m_view.priceListModel();
    const TCustomCsvDataSet* table = model.table();
    const std::optional<std::string> bytes = searchBytes(m_text->text());
    if (!table || !table->active() || !bytes || bytes->empty()) {
        m_status->setText(QStringLiteral("no match"));
        return 0;
    }
    const std::vector<int> rows =
        RowMatcher(*table, visibleFields(model.grid()), *bytes).allMatches();
    // Runs of neighbouring rows as one range each.
    QItemSelection selection;
    const int lastColumn = model.columnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.select(model.index(rows[i], 0), model.index(rows[end - 1], lastColumn));
        i = end;
    }
    m_view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
    m_status->setText(rows.empty() ? QStringLiteral("no match")
                                   : QStringLiteral("%1 selected").arg(rows.size()));
    return static_cast<int>(rows.size());
}
