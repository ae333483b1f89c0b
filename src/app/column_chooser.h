#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class TDBGrid;

// The texts of the column chooser.
struct SelectColumnsDialogStrings {
    QString caption = QCoreApplication::translate("SelectColumnsDialog", "Select columns");
    QString realNamesOption =
        QCoreApplication::translate("SelectColumnsDialog", "[With the real field name]");
    QString ok = QCoreApplication::translate("SelectColumnsDialog", "&OK");
    QString noSelectionWarning =
        QCoreApplication::translate("SelectColumnsDialog", "At least one column must be visible!");
};

// The grid's column chooser: a modal dialog with a check box per grid column,
// in grid order, labelled with the column's title and checked when the
// column is visible.
//
// - Unchecking the last checked entry shows the warning and checks the entry
//   again: at least one column stays visible.
// - The option "[With the real field name]" exists only when some column's
//   title differs from its field name; checked, each label also shows the
//   field name in brackets.
// - Accepting (OK) sets each column's visibility in the grid; Esc or closing
//   changes nothing.
// The grid is not owned and must outlive the dialog.
class ColumnChooserDialog : public QDialog {
    Q_OBJECT
public:
    using WarningHandler = std::function<void(QWidget* parent, const QString& text)>;

    ColumnChooserDialog(TDBGrid& grid, const SelectColumnsDialogStrings& strings,
                        QWidget* parent = nullptr);

    // Replaces the warning box (a QMessageBox by default); tests record it.
    void setWarningHandler(WarningHandler handler) { m_warn = std::move(handler); }

    // The list of check boxes and the real-name option (nullptr when hidden).
    QListWidget* list() const { return m_list; }
    QCheckBox* realNamesBox() const { return m_realNames; }

    // Sets the grid's column visibilities from the check boxes.
    void applyToGrid();

private:
    void itemChanged(QListWidgetItem* item);
    void updateLabels();

    TDBGrid& m_grid;
    SelectColumnsDialogStrings m_strings;
    QListWidget* m_list = nullptr;
    QCheckBox* m_realNames = nullptr;
    WarningHandler m_warn;
};
