#include "app/grid_view.h"

#include "app/grid_header.h"
#include "app/grid_selection_model.h"
#include "app/price_list_model.h"
#include "db/field.h"
#include "grid/color.h"
#include "grid/db_grid.h"
#include "grid/font.h"
#include "session/row_deletion.h"
#include "table/csv_data_set.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

QColor toQColor(TColor color) {
    const TColor rgb = colorToRgb(color);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The keys that move the current cell.
bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Restores a flag when the scope ends.
class SyncGuard {
public:
    explicit SyncGuard(bool& flag)
        : m_flag(flag)
        , m_old(flag) {
        m_flag = true;
    }
    ~SyncGuard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

// Rows measured at most for the default widths when rows arrive: all of a
// smaller batch, else this many spread evenly over it, first and last
// included.
constexpr int kMeasuredRows = 2000;

// Field types whose texts are numbers (dates and times included): a cut
// one would read as another value.
bool isNumberType(TFieldType type) {
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return true;
    default:
        return false;
    }
}

} // namespace

// Paints the alternate row colour by screen row, a number that does not fit
// as the fill mark, and answers tooltips for cut-off cells.
class GridView::RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(GridView& view)
        : QStyledItemDelegate(&view)
        , m_view(view) {}

    // Where the text of a cell drawn with `item` goes.
    QRect textArea(const QStyleOptionViewItem& item) const {
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : m_view.style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return textRect.adjusted(margin, 0, -margin, 0);
    }

    bool textFits(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (item.text.isEmpty())
            return true;
        const QRect available = textArea(item);
        const QFontMetrics metrics(item.font);
        const QRect needed =
            metrics.boundingRect(QRect(available.topLeft(), QSize(available.width(), 1 << 20)),
                                 int(item.displayAlignment) | Qt::TextWordWrap, item.text);
        return needed.width() <= available.width() && needed.height() <= available.height();
    }

    // The text a cell shows: its own, or the fill mark for a number that
    // does not fit.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (!m_view.isNumberColumn(index.column()) || textFits(option, index))
            return item.text;
        return fillMark(item);
    }

    // As many '#' as fit the cell's text area, at least one.
    QString fillMark(const QStyleOptionViewItem& item) const {
        const int room = textArea(item).width();
        const int mark = std::max(1, QFontMetrics(item.font).horizontalAdvance(QLatin1Char('#')));
        return QString(std::max(1, room / mark), QLatin1Char('#'));
    }

    // Pixels a cell takes beside its text: the text margins, the grid line
    // and one pixel of air.
    int cellPadding() const {
        QStyleOptionViewItem item;
        m_view.initViewItemOption(&item);
        item.rect = QRect(0, 0, 1000, 20);
        return item.rect.width() - textArea(item).width() + (m_view.showGrid() ? 1 : 0) + 1;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A number never shows in part: "8.761" of "8.761,26 €" reads as
        // another price.
        if (!m_view.isNumberColumn(index.column()) || textFits(option, index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text = fillMark(item);
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : m_view.style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The grid's own row set says what is selected (see
        // GridSelectionModel).
        if (m_view.rowSelection().isRowSelected(index.row()))
            option->state |= QStyle::State_Selected;
        else
            option->state &= ~QStyle::State_Selected;
        if (m_view.isAlternateRow(index.row()))
            option->backgroundBrush = toQColor(m_view.grid().alternateRowColor());
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        if (index.isValid() && !textFits(option, index)) {
            QToolTip::showText(event->globalPos(), index.data().toString(), view->viewport(),
                               view->visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }

private:
    GridView& m_view;
};

QFont GridView::toQFont(const TFont& font) {
    QFont result(QString::fromStdString(resolveFontName(font.name)));
    // Points at 96 pixels per inch; a negative size is a character height.
    const int pixels = font.size < 0 ? -font.size : int(std::lround(font.size * 96.0 / 72.0));
    result.setPixelSize(std::max(1, pixels));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

GridView::GridView(TDBGrid& grid, PriceListModel& model, QWidget* parent)
    : QTableView(parent)
    , m_grid(grid)
    , m_model(model) {
    m_header = new GridHeader(this);
    setHorizontalHeader(m_header);
    setModel(&m_model);
    QItemSelectionModel* qtSelection = selectionModel();
    m_selection = new GridSelectionModel(&m_model, this);
    setSelectionModel(m_selection);
    delete qtSelection;
    connect(m_selection, &GridSelectionModel::rowsSelectionChanged, viewport(),
            qOverload<>(&QWidget::update));
    setItemDelegate(new RowDelegate(*this));

    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setAlternatingRowColors(false);
    setShowGrid(true);

    const QFont cellFont = toQFont(m_grid.font());
    setFont(cellFont);
    m_header->setFont(toQFont(m_grid.titleFont()));
    // Default widths count characters as wide as a digit, rounded up from
    // the font's fractional advance (a rounded-down width loses a pixel per
    // few digits), plus what the cell takes beside its text: the delegate's
    // text margin on both sides, the grid line and one pixel of air.
    const qreal digits = QFontMetricsF(cellFont).horizontalAdvance(QStringLiteral("0123456789"));
    m_grid.setAverageCharWidth(int(std::ceil(digits / 10.0)));
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    m_grid.setCellPadding(2 * textMargin + 2);

    QPalette colours = palette();
    colours.setColor(QPalette::Base, toQColor(m_grid.color()));
    colours.setColor(QPalette::Text, toQColor(m_grid.font().color));
    setPalette(colours);

    // The indicator column: fixed rows sized by the cell font.
    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(QFontMetrics(cellFont).height() + 4);
    indicator->setMinimumSectionSize(QFontMetrics(cellFont).height() + 4);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);
    indicator->setFixedWidth(16);

    m_header->setStretchLastSection(true);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setFieldOfSection([this](int logical) -> const TField* {
        const TColumn* column = m_model.columnAt(logical);
        return column ? column->field() : nullptr;
    });

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (const TColumn* column = m_model.columnAt(logical))
            emit titleClicked(column->index());
    });
    connect(m_header, &QHeaderView::sectionMoved, this, &GridView::sectionMoved);
    connect(m_header, &QHeaderView::sectionResized, this, &GridView::sectionResized);
    connect(&m_model, &PriceListModel::currentRecordChanged, this, &GridView::followTableCursor);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        syncFromGrid();
        fitColumnsToRows(0, m_model.rowCount() - 1);
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitColumnsToRows(first, last); });
    // The banding belongs to screen rows: a scroll changes every row's colour.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));

    // The corner button selects all by default; here it opens the chooser.
    m_cornerButton = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_cornerButton) {
        disconnect(m_cornerButton, nullptr, this, nullptr);
        connect(m_cornerButton, &QAbstractButton::clicked, this, &GridView::cornerClicked);
        m_cornerButton->installEventFilter(this);
    }

    fitColumnsToRows(0, m_model.rowCount() - 1);
    followTableCursor(m_model.currentRow());
}

void GridView::reportError(const std::exception& error) {
    if (m_onError)
        m_onError(error);
}

bool GridView::isAlternateRow(int row) const {
    const int top = rowAt(0);
    return top >= 0 && ((row - top) & 1) != 0;
}

bool GridView::cellTextCutOff(const QModelIndex& index) const {
    if (!index.isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    auto* delegate = static_cast<RowDelegate*>(itemDelegate());
    return !delegate->textFits(option, index);
}

bool GridView::isNumberColumn(int section) const {
    const TColumn* column = m_model.columnAt(section);
    const TField* field = column ? column->field() : nullptr;
    return field && isNumberType(field->dataType());
}

QString GridView::shownText(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<RowDelegate*>(itemDelegate())->shownText(option, index);
}

int GridView::titleWidth(int section) const {
    // The title's text, its margins and room for a sort marker, so that a
    // sorted column's title is not cut either.
    const int margin = m_header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header);
    const QString title = m_model.headerData(section, Qt::Horizontal).toString();
    return m_header->fontMetrics().horizontalAdvance(title) + 2 * margin + GridHeader::MarkerWidth +
           GridHeader::MarkerSpacing;
}

void GridView::fitColumnsToRows(int first, int last) {
    const int sections = m_model.columnCount();
    m_widestText.resize(std::size_t(std::max(0, sections)), 0);
    last = std::min(last, m_model.rowCount() - 1);
    if (first < 0)
        first = 0;
    if (first <= last) {
        const QFontMetricsF metrics(font());
        const int count = last - first + 1;
        const int measured = std::min(count, kMeasuredRows);
        for (int i = 0; i < measured; ++i) {
            // Evenly spread, the first and the last row included.
            const int row =
                measured == 1 ? first : first + int((std::int64_t(count - 1) * i) / (measured - 1));
            for (int section = 0; section < sections; ++section) {
                const QString text = m_model.index(row, section).data().toString();
                if (text.isEmpty())
                    continue;
                const int width = int(std::ceil(metrics.horizontalAdvance(text)));
                int& widest = m_widestText[std::size_t(section)];
                widest = std::max(widest, width);
            }
        }
    }
    const int padding = static_cast<RowDelegate*>(itemDelegate())->cellPadding();
    for (int section = 0; section < sections; ++section) {
        TColumn* column = m_model.columnAt(section);
        if (!column || m_userSized.count(column))
            continue;
        const int widest = m_widestText[std::size_t(section)];
        const int width = std::max(titleWidth(section), widest > 0 ? widest + padding : 0);
        const auto fitted = m_fittedWidth.find(column);
        // Widths only grow while rows arrive; a column is never narrowed
        // under the user's eyes.
        if (fitted == m_fittedWidth.end() || fitted->second < width) {
            m_fittedWidth[column] = width;
            column->setWidth(width);
        }
    }
    syncFromGrid();
}

void GridView::syncFromGrid() {
    const SyncGuard guard(m_syncing);
    // Visual order = grid order.
    for (int i = 0; i < m_grid.columnCount(); ++i) {
        const int logical = m_model.sectionOf(&m_grid.column(i));
        if (logical < 0)
            continue;
        const int visual = m_header->visualIndex(logical);
        if (visual != i)
            m_header->moveSection(visual, i);
    }
    for (int section = 0; section < m_model.columnCount(); ++section) {
        const TColumn* column = m_model.columnAt(section);
        setColumnHidden(section, !column->visible());
    }
    // Widths: the stretched last visible column keeps what the view gives it.
    for (int section = 0; section < m_model.columnCount(); ++section) {
        const TColumn* column = m_model.columnAt(section);
        if (column->visible() && !m_header->isSectionHidden(section) &&
            m_header->visualIndex(section) != m_header->count() - 1)
            m_header->resizeSection(section, column->width());
    }
    // QHeaderView stretches the last visible section; re-apply so that it
    // picks the new last one after a change of visibility.
    m_header->setStretchLastSection(false);
    m_header->setStretchLastSection(true);
}

void GridView::sectionMoved(int, int oldVisualIndex, int newVisualIndex) {
    if (m_syncing)
        return;
    m_grid.moveColumn(oldVisualIndex, newVisualIndex);
}

void GridView::sectionResized(int logicalIndex, int, int newSize) {
    if (m_syncing || newSize <= 0)
        return;
    TColumn* column = m_model.columnAt(logicalIndex);
    if (!column)
        return;
    column->setWidth(newSize);
    // The user's width stays; the stretched last column only follows the
    // window.
    if (m_header->visualIndex(logicalIndex) != lastVisibleVisualIndex())
        m_userSized.insert(column);
}

void GridView::setUserWidth(TColumn& column, int width) {
    column.setWidth(width);
    m_userSized.insert(&column);
}

void GridView::refitAllColumns() {
    m_userSized.clear();
    m_fittedWidth.clear();
    m_widestText.clear();
    for (int i = 0; i < m_grid.columnCount(); ++i)
        m_grid.column(i).restoreDefaults();
    fitColumnsToRows(0, m_model.rowCount() - 1);
}

int GridView::lastVisibleVisualIndex() const {
    for (int visual = m_header->count() - 1; visual >= 0; --visual)
        if (!m_header->isSectionHidden(m_header->logicalIndex(visual)))
            return visual;
    return -1;
}

void GridView::followTableCursor(int row) {
    const QModelIndex current = currentIndex();
    if (row < 0) {
        if (current.isValid()) {
            const SyncGuard guard(m_syncing);
            m_selection->clearRows();
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    // The table moved by itself (import, sort, delete, clear). The model
    // reported which rows changed, so the selection still names the same
    // records (a sort resets it) and stays.
    const SyncGuard guard(m_syncing);
    const int column = current.isValid() ? current.column() : m_header->logicalIndex(0);
    const QModelIndex target = m_model.index(row, std::max(0, column));
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    scrollTo(target);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || m_model.announcing() || !current.isValid() ||
        (previous.isValid() && previous.row() == current.row()))
        return;
    TCustomCsvDataSet* table = m_model.table();
    const int row = m_model.tableRow(current.row());
    if (!table || !table->active() || row < 0 || table->recNo() == row)
        return;
    try {
        const SyncGuard guard(m_syncing);
        table->setRecNo(row);
    } catch (const std::exception& error) {
        reportError(error);
    }
}

std::vector<int> GridView::selectedModelRows() const {
    return m_selection->selectedModelRows();
}

void GridView::selectModelRows(const std::vector<int>& rows) {
    m_selection->setRows(rows);
}

void GridView::deleteCurrentOrSelectedRows() {
    TCustomCsvDataSet* table = m_model.table();
    if (!table || !table->active())
        return;
    if (table->state() == TDataSetState::dsInsert) {
        // Deleting the pending record drops it.
        table->deleteRecord();
        return;
    }
    std::vector<int> rows;
    for (const int row : selectedModelRows()) {
        const int at = m_model.tableRow(row);
        if (at >= 0)
            rows.push_back(at);
    }
    if (rows.empty()) {
        // The current row, as a delete through the cursor takes it.
        if (table->isEmpty() || table->currentRow() < 0)
            return;
        rows.push_back(table->currentRow());
    }
    // The marked rows are going: the selection goes first, so that the
    // removal has no selection to carry along.
    m_selection->clearRows();
    if (m_deleteRows)
        m_deleteRows(std::move(rows));
    else
        deleteTableRows(*table, std::move(rows));
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    // A keyboard move without Shift marks the row it arrives at and nothing
    // else, whatever other modifier is held (Ctrl+End, Ctrl+Home, ...), so
    // that the rows shown marked are the rows Ctrl+Delete deletes. Shift
    // extends from the anchor as usual.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (isNavigationKey(key->key()) && !(key->modifiers() & Qt::ShiftModifier))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    // Ctrl+click flips the row as the grid's row set has it (Qt would ask
    // its own ranges, which hold one cell); a drag with Ctrl carries the
    // same answer over the rows it passes.
    if (event && index.isValid() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const Qt::KeyboardModifiers modifiers = mouse->modifiers();
        if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
            if (event->type() == QEvent::MouseButtonPress) {
                if (mouse->button() != Qt::LeftButton)
                    return QItemSelectionModel::NoUpdate;
                m_ctrlDragCommand = m_selection->isRowSelected(index.row())
                                        ? QItemSelectionModel::Deselect
                                        : QItemSelectionModel::Select;
                return m_ctrlDragCommand | QItemSelectionModel::Rows;
            }
            if (m_ctrlDragCommand != QItemSelectionModel::NoUpdate)
                return m_ctrlDragCommand | QItemSelectionModel::Current | QItemSelectionModel::Rows;
        }
    }
    return QTableView::selectionCommand(index, event);
}

void GridView::deleteRowsCommand() {
    try {
        deleteCurrentOrSelectedRows();
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        deleteRowsCommand();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cornerButton && event->type() == QEvent::Paint) {
        // Let the button draw itself, then add the chooser's triangle.
        static_cast<QObject*>(m_cornerButton)->event(event);
        QPainter painter(m_cornerButton);
        const QRect area = m_cornerButton->rect();
        const QPointF centre = QRectF(area).center();
        QPolygonF triangle;
        triangle << QPointF(centre.x() - 3.5, centre.y() - 2)
                 << QPointF(centre.x() + 3.5, centre.y() - 2)
                 << QPointF(centre.x(), centre.y() + 2);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_cornerButton->palette().color(QPalette::ButtonText));
        painter.drawPolygon(triangle);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
