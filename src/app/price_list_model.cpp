#include "app/price_list_model.h"

#include "app/codepage.h"
#include "db/float_format.h"
#include "db/format_settings.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"
#include "table/row_matcher.h"

#include <type_traits>

const QString PriceListModel::CurrentIndicator = QString(QChar(0x25B6));
const QString PriceListModel::InsertIndicator = QStringLiteral("*");

// Tells the model of every change of the data source's table.
class PriceListModel::Link : public TDataLink {
public:
    explicit Link(PriceListModel& model)
        : m_model(model) {}

protected:
    void activeChanged() override { m_model.refresh(); }
    void dataSetChanged() override { m_model.refresh(); }
    void dataSetScrolled(int) override { m_model.refresh(); }
    void recordChanged(TField*) override { m_model.refresh(); }
    void editingChanged() override { m_model.refresh(); }
    void layoutChanged() override { m_model.refresh(); }

private:
    PriceListModel& m_model;
};

// The text the grid shows: the one rule the find bar searches by too.
std::string displayTextOf(const TField& field, const std::optional<FieldValue>& value) {
    return fieldDisplayText(field, value, formatSettings());
}

PriceListModel::PriceListModel(TDBGrid& grid, QObject* parent)
    : QAbstractTableModel(parent)
    , m_grid(grid)
    , m_link(std::make_unique<Link>(*this)) {
    for (int i = 0; i < m_grid.columnCount(); ++i)
        m_columns.push_back(&m_grid.column(i));
    m_link->setDataSource(m_grid.dataSource());
    refresh();
}

PriceListModel::~PriceListModel() = default;

TCustomCsvDataSet* PriceListModel::table() const {
    return dynamic_cast<TCustomCsvDataSet*>(m_grid.dataSet());
}

TColumn* PriceListModel::columnAt(int section) const {
    if (section < 0 || section >= int(m_columns.size()))
        return nullptr;
    return m_columns[std::size_t(section)];
}

int PriceListModel::sectionOf(const TColumn* column) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == column)
            return int(i);
    }
    return -1;
}

int PriceListModel::tableRow(int row) const {
    if (m_pendingRow >= 0 && row >= m_pendingRow)
        return row == m_pendingRow ? -1 : row - 1;
    // While changes are being announced the model still shows the rows as
    // they stood before the change being announced: a model row is carried
    // through the changes not yet announced to the table's row.
    using Kind = TCustomCsvDataSet::RowsChange::Kind;
    for (std::size_t i = m_unannounced; i < m_changes.size() && row >= 0; ++i) {
        const TCustomCsvDataSet::RowsChange& change = m_changes[i];
        const int size = change.last - change.first + 1;
        if (change.kind == Kind::Inserted && row >= change.first)
            row += size;
        else if (change.kind == Kind::Removed && row > change.last)
            row -= size;
        else if (change.kind == Kind::Removed && row >= change.first)
            row = -1;
        else if (change.kind == Kind::Reset)
            row = -1;
    }
    return row;
}

int PriceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int PriceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

Qt::ItemFlags PriceListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No editing: the grid only shows the table.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString PriceListModel::cellText(int row, int section) const {
    const TColumn* column = columnAt(section);
    const TCustomCsvDataSet* csv = table();
    if (!column || !csv || !csv->active())
        return {};
    const TField* field = column->field();
    if (!field)
        return {};
    try {
        if (isPendingRow(row))
            return fromCodePage(field->displayText());
        const int at = tableRow(row);
        if (at < 0 || at >= csv->rowCount())
            return {};
        return fromCodePage(displayTextOf(*field, csv->fieldValueAt(at, *field)));
    } catch (const std::exception&) {
        // A cell that cannot be read shows empty; the grid must keep painting.
        return {};
    }
}

QVariant PriceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const TColumn* column = columnAt(index.column());
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (column && column->alignment() == TAlignment::taRightJustify)
            horizontal = Qt::AlignRight;
        else if (column && column->alignment() == TAlignment::taCenter)
            horizontal = Qt::AlignHCenter;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant PriceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const TColumn* column = columnAt(section);
        return column ? fromCodePage(column->titleCaption()) : QVariant();
    }
    if (section < 0 || section >= m_rowCount)
        return {};
    if (isPendingRow(section))
        return InsertIndicator;
    return section == m_currentRow ? CurrentIndicator : QString();
}

void PriceListModel::resetColumns() {
    beginResetModel();
    m_columns.clear();
    for (int i = 0; i < m_grid.columnCount(); ++i)
        m_columns.push_back(&m_grid.column(i));
    endResetModel();
    refresh();
}

void PriceListModel::refresh() {
    // A view that answers an announcement by moving the table's cursor
    // comes back here; the announcement still running brings the rest.
    if (m_announcing)
        return;
    TCustomCsvDataSet* csv = table();
    const bool open = csv && csv->active();
    const int tableRows = open ? csv->rowCount() : 0;
    int pending = -1;
    int current = -1;
    if (open && csv->state() == TDataSetState::dsInsert) {
        const int at = csv->currentRow();
        pending = at >= 0 && at <= tableRows ? at : tableRows;
        current = pending;
    } else if (open && tableRows > 0) {
        current = csv->recNo();
        if (current < 0 || current >= tableRows)
            current = -1;
    }

    // The pending row goes first and comes back after the table's changes,
    // so that the changes apply to the table's rows alone.
    std::vector<TCustomCsvDataSet::RowsChange> changes =
        csv ? csv->takeRowsChanges() : std::vector<TCustomCsvDataSet::RowsChange>();
    if (m_pendingRow >= 0 && (m_pendingRow != pending || !changes.empty())) {
        beginRemoveRows(QModelIndex(), m_pendingRow, m_pendingRow);
        m_pendingRow = -1;
        --m_rowCount;
        endRemoveRows();
    }
    if (m_pendingRow < 0) {
        applyTableChanges(std::move(changes), tableRows);
        if (pending >= 0) {
            beginInsertRows(QModelIndex(), pending, pending);
            m_pendingRow = pending;
            ++m_rowCount;
            endInsertRows();
        }
    } else {
        // The values of the record being inserted.
        emit dataChanged(index(pending, 0), index(pending, std::max(0, columnCount() - 1)),
                         {Qt::DisplayRole});
    }

    const int oldCurrent = m_currentRow;
    m_currentRow = current;
    // Only the rows whose indicator changed are announced: the header would
    // otherwise walk every row.
    if (oldCurrent >= 0 && oldCurrent < m_rowCount && oldCurrent != m_currentRow)
        emit headerDataChanged(Qt::Vertical, oldCurrent, oldCurrent);
    if (m_currentRow >= 0)
        emit headerDataChanged(Qt::Vertical, m_currentRow, m_currentRow);
    emit currentRecordChanged(m_currentRow);
}

void PriceListModel::showArrivedRows() {
    TCustomCsvDataSet* csv = table();
    if (m_announcing || m_pendingRow >= 0 || !csv || !csv->active() ||
        csv->state() == TDataSetState::dsInsert)
        return;
    applyTableChanges(csv->takeRowsChanges(), csv->rowCount());
}

void PriceListModel::applyTableChanges(std::vector<TCustomCsvDataSet::RowsChange> changes,
                                       int tableRows) {
    using Kind = TCustomCsvDataSet::RowsChange::Kind;
    // m_rowCount counts the table's rows here (the pending row is out).
    bool changed = false;
    m_changes = std::move(changes);
    m_unannounced = 0;
    m_announcing = true;
    struct Done {
        PriceListModel& model;
        ~Done() {
            model.m_changes.clear();
            model.m_unannounced = 0;
            model.m_announcing = false;
        }
    } done{*this};
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TCustomCsvDataSet::RowsChange change = m_changes[i];
        // Between the begin and the end of an announcement the rows are
        // those before the change; after it, those after it.
        const auto announced = [this, i] { m_unannounced = i + 1; };
        const bool inRange = change.first >= 0 && change.first <= change.last;
        switch (change.kind) {
        case Kind::Inserted:
            if (!inRange || change.first > m_rowCount)
                break;
            beginInsertRows(QModelIndex(), change.first, change.last);
            announced();
            m_rowCount += change.last - change.first + 1;
            endInsertRows();
            changed = true;
            continue;
        case Kind::Removed:
            if (!inRange || change.last >= m_rowCount)
                break;
            beginRemoveRows(QModelIndex(), change.first, change.last);
            announced();
            m_rowCount -= change.last - change.first + 1;
            endRemoveRows();
            changed = true;
            continue;
        case Kind::Changed:
            if (!inRange || change.last >= m_rowCount)
                break;
            announced();
            if (!m_columns.empty())
                emit dataChanged(index(change.first, 0), index(change.last, columnCount() - 1),
                                 {Qt::DisplayRole});
            changed = true;
            continue;
        case Kind::Reset:
            break;
        }
        // A reset, or a change that does not fit the rows known: start anew.
        beginResetModel();
        m_unannounced = m_changes.size();
        m_rowCount = tableRows;
        endResetModel();
        changed = true;
        break;
    }
    if (m_rowCount != tableRows) {
        // Rows the table did not report (cannot happen while every change
        // is noted): the whole table anew rather than a wrong picture.
        beginResetModel();
        m_rowCount = tableRows;
        endResetModel();
        changed = true;
    }
    if (changed)
        emit tableRowsChanged();
}
