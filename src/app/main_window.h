#pragma once

#include "app/file_dialogs.h"
#include "app/sort_marker.h"
#include "db/data_source.h"
#include "export/export_class.h"
#include "grid/component.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ErrorReporter;
class FileOpener;
class GridView;
class PriceListModel;
class QAction;
class QLabel;
class TColumn;
class TField;
class TProgressDialog;
class WaitCursor;
class WindowFeatures;

// What the main window needs from its surroundings. The pointers are not
// owned and must outlive the window; a null one gets the program's own
// implementation (Qt's dialogs, the desktop's open action, message boxes,
// the override cursor).
struct MainWindowServices {
    // The table's working file (see working_file_location.h).
    std::string workingFilePath;
    // The command line after the program's name: files to import.
    std::vector<std::string> arguments;
    FileDialogs* fileDialogs = nullptr;
    FileOpener* fileOpener = nullptr;
    ErrorReporter* errorReporter = nullptr;
    WaitCursor* waitCursor = nullptr;
    // The exporter of each file type; programExportClasses() by default.
    std::optional<TExportClassRegistry> exportClasses;
};

// The main window FORM_TRELMIMPORT: the price-list table DATA shown in the
// grid DBGrid1 through DataSource1, the menu, the status bar and the export
// command.
//
// Life: the constructor builds the components and runs formCreate() (name,
// open and sort the table, import the command-line files); an error there is
// reported and skips the remaining steps. Closing the window runs
// formClose(): the table is closed (which writes the working file) and the
// working file deleted, but only when this run opened the table, so a working
// file that failed to load stays for the user. A close whose write fails is
// reported and keeps the window open with its rows; the next close does not
// write again, deletes the file and ends.
//
// Every command reports its errors through the error report; none escapes to
// Qt. UI thread only.
class TFORM_TRELMIMPORT : public QMainWindow, public TComponent {
    Q_OBJECT
public:
    explicit TFORM_TRELMIMPORT(MainWindowServices services, QWidget* parent = nullptr);
    ~TFORM_TRELMIMPORT() override;

    // --- Components ------------------------------------------------------------
    TCsvDataSet& data() { return m_data; }
    TDataSource& dataSource1() { return m_dataSource1; }
    TDBGrid& dbGrid1() { return *m_dbGrid1; }
    GridView& gridView() const { return *m_view; }
    PriceListModel& gridModel() const { return *m_model; }
    TProgressDialog& progressDialog1() const { return *m_progressDialog1; }
    SaveDialogSettings& saveDialog1() { return m_saveDialog1; }
    QLabel* statusPanel(int index) const { return m_panels[index]; }

    // --- Menu items --------------------------------------------------------------
    QAction* openFile1() const { return m_openFile1; }
    QAction* export1() const { return m_export1; }
    QAction* exit1() const { return m_exit1; }
    QAction* mnuOpenFile() const { return m_mnuOpenFile; }
    QAction* cleartable1() const { return m_cleartable1; }
    QAction* help() const { return m_help; }
    // Find, copy, drop and the code-page choice (window_features.h).
    WindowFeatures& features() const { return *m_features; }

    // --- Title-click sort state ------------------------------------------------------
    // The field name of the column sorted last by a title click; initially none.
    const std::string& sortedField() const { return m_sortedField; }
    // Its direction: true ascending, false descending (the first click).
    bool sortAscending() const { return m_sortAscending; }

    // --- Handlers and operations ----------------------------------------------------
    // Opens the table, sorts it by "Nummer,Bezeichnung" ascending and binds
    // the data source. Raises the table's errors.
    void openTable();
    // ImportFile: imports a price list behind the wait pointer. Raises EInOutError.
    void importFile(const std::string& fileName);
    // Open File: asks for a file and imports it.
    void openFile1Click();
    // Clear Table: empties the table with its controls suspended.
    void cleartable1Click();
    // The export command.
    void export1Click();
    // Runs one export of `format` to `fileName`. False when the exporter
    // recorded an error in this run or its run returned false; the error has
    // then been reported. Raises what leaves the exporter's run.
    bool runExport(TExportFormat format, const std::string& fileName);
    // The exporters' progress handler.
    void exportProgress(std::uint32_t min, std::uint32_t max, std::uint32_t position,
                        const std::string& text, bool& aContinue);
    // Title click on a grid column: sort by it, alternating the direction.
    void dbGrid1TitleClick(const TColumn& column);
    // The marker the title of `field` shows.
    TSortMarker dbGrid1GetBtnParams(const TField& field) const;
    // The status-bar rule.
    void dataSource1DataChange();
    // The column chooser behind the top-left corner.
    void openColumnChooser();
    // The shutdown; false when the window must stay open.
    bool formClose();

    // Reports an error through the error report.
    void reportError(const std::string& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void formCreate();
    void showAbout();
    // Runs `command`, reporting an error that leaves it.
    template <class Command> void guarded(Command&& command);

    MainWindowServices m_services;
    std::unique_ptr<FileDialogs> m_ownDialogs;
    std::unique_ptr<FileOpener> m_ownOpener;
    std::unique_ptr<ErrorReporter> m_ownReporter;
    std::unique_ptr<WaitCursor> m_ownWaitCursor;
    TExportClassRegistry m_exportClasses;

    // Declared in dependency order: destroyed view first, table last.
    TCsvDataSet m_data;
    TDataSource m_dataSource1;
    std::unique_ptr<TDBGrid> m_dbGrid1;
    std::unique_ptr<PriceListModel> m_model;
    GridView* m_view = nullptr;
    std::unique_ptr<TProgressDialog> m_progressDialog1;
    SaveDialogSettings m_saveDialog1;

    QAction* m_openFile1 = nullptr;
    QAction* m_export1 = nullptr;
    QAction* m_exit1 = nullptr;
    QAction* m_mnuOpenFile = nullptr;
    QAction* m_cleartable1 = nullptr;
    QAction* m_help = nullptr;
    QLabel* m_panels[2] = {nullptr, nullptr};
    WindowFeatures* m_features = nullptr; // a QObject child of the window

    std::string m_sortedField;
    bool m_sortAscending = false;
    // This run opened the table: only then is the working file deleted.
    bool m_tableOpened = false;
    // A close failed once: the next close ends without writing.
    bool m_closeFailed = false;
    bool m_shutDown = false;
};
