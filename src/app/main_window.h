#pragma once

#include "app/event_throttle.h"
#include "app/file_dialogs.h"
#include "app/sort_marker.h"
#include "export/export_class.h"
#include "grid/component.h"
#include "session/price_list_session.h"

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
class QMenu;
class TColumn;
class TField;
class TProgressDialog;
class WaitCursor;
class WorkingFileErrorDialog;
class WindowFeatures;

// What the main window needs from its surroundings. The pointers are not
// owned and must outlive the window; a null one gets the program's own
// implementation (Qt's dialogs, the desktop's open action, message boxes,
// the override cursor).
struct MainWindowServices {
    // The table's working file (see working_file_location.h).
    std::string workingFilePath;
    // Shown in the status bar when not empty (see workingFileNote()).
    std::string workingFileNote;
    // The command line after the program's name: files to import.
    std::vector<std::string> arguments;
    FileDialogs* fileDialogs = nullptr;
    FileOpener* fileOpener = nullptr;
    ErrorReporter* errorReporter = nullptr;
    WaitCursor* waitCursor = nullptr;
    // Asked when the working file cannot be loaded at start-up.
    WorkingFileErrorDialog* workingFileErrorDialog = nullptr;
    // The exporter of each file type (main() gives programExportClasses());
    // none when not given: every format is then not available.
    std::optional<TExportClassRegistry> exportClasses;
};

// The main window FORM_TRELMIMPORT: a price-list session (its table DATA
// shown in the grid DBGrid1 through DataSource1), the menu, the status bar
// and the export command. The window holds the view, the dialogs and the
// messages; the table, the grid, the exporters and the export's staging are
// the session's (session/price_list_session.h).
//
// Life: the constructor builds the session and the view and runs
// formCreate() (open and sort the table on the working file, import the
// command-line files; arguments that name no file, or a folder, are named
// in one report after the imports); an error there is reported and skips
// the remaining steps. Closing the window runs formClose(): the session is closed (which
// writes the working file and deletes it, but only when this run opened the
// table, so a working file that failed to load stays for the user). A close
// whose write fails is reported and keeps the window open with its rows; the
// next close does not write again, deletes the file and ends.
//
// Every command reports its errors through the error report; none escapes to
// Qt. UI thread only.
class TFORM_TRELMIMPORT : public QMainWindow, public TComponent {
    Q_OBJECT
public:
    explicit TFORM_TRELMIMPORT(MainWindowServices services, QWidget* parent = nullptr);
    ~TFORM_TRELMIMPORT() override;

    // --- Components ------------------------------------------------------------
    PriceListSession& session() { return *m_session; }
    TCsvDataSet& data() { return m_session->table(); }
    TDataSource& dataSource1() { return m_session->dataSource(); }
    TDBGrid& dbGrid1() { return m_session->grid(); }
    GridView& gridView() const { return *m_view; }
    PriceListModel& gridModel() const { return *m_model; }
    TProgressDialog& progressDialog1() const { return *m_progressDialog1; }
    SaveDialogSettings& saveDialog1() { return m_saveDialog1; }
    QLabel* statusPanel(int index) const { return m_panels[index]; }
    FileDialogs& fileDialogs() const { return *m_services.fileDialogs; }

    // --- Menu items --------------------------------------------------------------
    QAction* openFile1() const { return m_openFile1; }
    QAction* export1() const { return m_export1; }
    QAction* exit1() const { return m_exit1; }
    QAction* mnuOpenFile() const { return m_mnuOpenFile; }
    QAction* cleartable1() const { return m_cleartable1; }
    QAction* help() const { return m_help; }
    // Edit > Undo (Ctrl+Z), Redo (Ctrl+Shift+Z, Ctrl+Y), Delete Rows
    // (Ctrl+Delete); Clear Table (Ctrl+Shift+Del) is cleartable1(), in the
    // Edit menu as well as under Options.
    QAction* undo1() const { return m_undo1; }
    QAction* redo1() const { return m_redo1; }
    QAction* deleteRows1() const { return m_deleteRows1; }
    // View > Sort by (one item per visible column, filled as it opens) and
    // View > Columns... (the column chooser).
    QMenu* sortByMenu() const { return m_sortByMenu; }
    QAction* columns1() const { return m_columns1; }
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
    // ImportFile: imports a price list behind the wait pointer, with a
    // progress window (bytes read of the file's size) and Cancel once it
    // takes a while; a cancelled import keeps the rows read so far and says
    // how many in the status bar. Raises an error naming the file ("Cannot
    // import <file>: File not found"), and one naming the working file when
    // the table is not open.
    void importFile(const std::string& fileName);
    // Imports the command-line arguments in order; arguments that name no
    // file, or a folder, are named in one report after the imports. Errors
    // are reported.
    void importArguments(const std::vector<std::string>& arguments);
    // Open File: asks for a file and imports it.
    void openFile1Click();
    // Clear Table: empties the table with its controls suspended.
    void cleartable1Click();
    // The export command: the save dialog's name and type decide the
    // format (exportChoiceOf); a written file is then opened when "Open file
    // after export" is checked, and a failure to open it is said in the
    // status bar when the opener reports it.
    void export1Click();
    // Runs one export of `format` to `fileName` through the session. True
    // when the file was written. The status bar says what came of it
    // ("Exported N rows to FILE", cancelled, failed); a failure is also
    // reported. Unless written, the old file stays as it was.
    // The exporter writes under `writeExtension` (empty: the name's own),
    // which decides the document servers' format. Raises when the format
    // has no exporter.
    bool runExport(TExportFormat format, const std::string& fileName,
                   const std::string& writeExtension = {});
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
    // Edit > Undo / Redo: takes back the last Delete Rows or Clear Table, or
    // does the last one taken back again (session undo()/redo()).
    void undo1Click();
    void redo1Click();
    // Edit > Delete Rows: what Ctrl+Delete in the grid does.
    void deleteRows1Click();
    // The shutdown; false when the window must stay open.
    bool formClose();

    // Reports an error through the error report.
    void reportError(const std::string& message);
    // Shows a message in the status bar's first panel, in place of the
    // one before; the next change of the table's cursor clears it.
    void showMessage(const std::string& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    // The Edit menu's Undo, Redo, Delete Rows and Clear Table, and the View
    // menu; after WindowFeatures built the Edit menu.
    void buildEditAndViewMenus();
    // View > Sort by: one item per visible column in the grid's order.
    void fillSortByMenu();
    // Undo and Redo enabled as the session's history allows.
    void updateUndoActions();
    void buildStatusBar();
    void formCreate();
    // openTable(); when the working file fails to load, offers to set it
    // aside and opens the empty table then. False: the table stays closed.
    bool openTableOrSetAside();
    // Closes the table (writing the working file) behind a progress window
    // when there are many rows.
    void closeTable();
    void showAbout();
    // Runs `command`, reporting an error that leaves it.
    template <class Command> void guarded(Command&& command);

    MainWindowServices m_services;
    std::unique_ptr<FileDialogs> m_ownDialogs;
    std::unique_ptr<FileOpener> m_ownOpener;
    std::unique_ptr<ErrorReporter> m_ownReporter;
    std::unique_ptr<WaitCursor> m_ownWaitCursor;
    std::unique_ptr<WorkingFileErrorDialog> m_ownWorkingFileErrorDialog;

    // Declared in dependency order: destroyed view first, session last.
    std::unique_ptr<PriceListSession> m_session;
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
    QAction* m_undo1 = nullptr;
    QAction* m_redo1 = nullptr;
    QAction* m_deleteRows1 = nullptr;
    QMenu* m_sortByMenu = nullptr;
    QAction* m_columns1 = nullptr;
    QLabel* m_panels[2] = {nullptr, nullptr};
    WindowFeatures* m_features = nullptr; // a QObject child of the window

    // Paces the progress window during an export.
    EventThrottle m_exportThrottle;

    std::string m_sortedField;
    bool m_sortAscending = false;
    bool m_shutDown = false;
};
