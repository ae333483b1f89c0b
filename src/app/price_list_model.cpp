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
    if (m_pendingRow < 0 || row < m_pendingRow)
        return row;
    return row == m_pendingRow ? -1 : row - 1;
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
    const TCustomCsvDataSet* csv = table();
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
    const int rows = tableRows + (pending >= 0 ? 1 : 0);

    if (rows > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, rows - 1);
        m_rowCount = rows;
        m_pendingRow = pending;
        endInsertRows();
    } else if (rows < m_rowCount) {
        beginRemoveRows(QModelIndex(), rows, m_rowCount - 1);
        m_rowCount = rows;
        m_pendingRow = pending;
        endRemoveRows();
    }
    m_pendingRow = pending;

    const int oldCurrent = m_currentRow;
    m_currentRow = current;
    if (m_rowCount > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1), {Qt::DisplayRole});
    // Only the rows whose indicator changed are announced: the header would
    // otherwise walk every row.
    if (oldCurrent >= 0 && oldCurrent < m_rowCount)
        emit headerDataChanged(Qt::Vertical, oldCurrent, oldCurrent);
    if (m_currentRow >= 0)
        emit headerDataChanged(Qt::Vertical, m_currentRow, m_currentRow);
    emit currentRecordChanged(m_currentRow);
}
