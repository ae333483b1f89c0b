/*
 * Builds the modal column chooser, list row i standing for grid column i. updateLabels rewrites
 * labels under a signal blocker, so itemChanged sees only check changes; itemChanged refuses the
 * last uncheck, and only applyToGrid, run on OK before accept, writes visibility to the grid.
 */
#include "app/column_chooser.h"

#include "app/codepage.h"
#include "grid/db_grid.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

ColumnChooserDialog::ColumnChooserDialog(TDBGrid& grid, const SelectColumnsDialogStrings& strings,
                                         QWidget* parent)
    : QDialog(parent)
    , m_grid(grid)
    , m_strings(strings)
    , m_warn([](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, QString(), text);
    }) {
    setWindowTitle(m_strings.caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    m_list = new QListWidget(this);
    bool titlesDiffer = false;
    for (int i = 0; i < m_grid.columnCount(); ++i) {
        const TColumn& column = m_grid.column(i);
        auto* item = new QListWidgetItem(m_list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(column.visible() ? Qt::Checked : Qt::Unchecked);
        // Captions and field names are compared as raw bytes; one differing column is enough to
        // offer the real-name option.
        if (column.titleCaption() != column.fieldName())
            titlesDiffer = true;
    }
    layout->addWidget(m_list);

    if (titlesDiffer) {
        m_realNames = new QCheckBox(m_strings.realNamesOption, this);
        connect(m_realNames, &QCheckBox::toggled, this, &ColumnChooserDialog::updateLabels);
        layout->addWidget(m_realNames);
    }
    // Items are created without text; this first call sets every label, and with the option absent
    // or unchecked the labels are titles only.
    updateLabels();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(m_strings.ok, QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyToGrid();
        accept();
    });
    layout->addWidget(buttons);

    // Connected last, after the initial check states and labels are set, so building the list
    // raises no warning.
    connect(m_list, &QListWidget::itemChanged, this, &ColumnChooserDialog::itemChanged);
}

void ColumnChooserDialog::applyToGrid() {
    for (int i = 0; i < m_list->count() && i < m_grid.columnCount(); ++i)
        m_grid.column(i).setVisible(m_list->item(i)->checkState() == Qt::Checked);
}

void ColumnChooserDialog::itemChanged(QListWidgetItem* item) {
    if (item->checkState() == Qt::Checked)
        return;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            return;
    }
    m_warn(this, m_strings.noSelectionWarning);
    // Blocks itemChanged during the re-check, so restoring the checked state does not re-enter
    // this method.
    const QSignalBlocker blocker(m_list);
    item->setCheckState(Qt::Checked);
}

void ColumnChooserDialog::updateLabels() {
    const bool realNames = m_realNames && m_realNames->isChecked();
    const QSignalBlocker blocker(m_list);
    for (int i = 0; i < m_list->count() && i < m_grid.columnCount(); ++i) {
        const TColumn& column = m_grid.column(i);
        QString label = fromCodePage(column.titleCaption());
        if (realNames)
            label += QStringLiteral(" [%1]").arg(fromCodePage(column.fieldName()));
        m_list->item(i)->setText(label);
    }
}
