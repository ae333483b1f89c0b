/*
 * A Qt main window over a price-list session. The constructor fills each missing service with an
 * implementation of its own, builds the session, the model and view over the session's grid, the
 * progress dialog, the menus and the status bar, and ends with formCreate(), which opens the table
 * and imports the start-up files. Menu and grid commands run through guarded(), so their
 * exceptions become error reports. Closing runs closeEvent, then formClose, then closeTable, which
 * writes the working file behind the progress dialog for large tables. The title clicks, the Sort
 * by menu and the header's marker query all share m_sortedField and m_sortAscending.
 */
#include "app/main_window.h"

#include "app/busy_scope.h"
#include "app/codepage.h"
#include "app/column_chooser.h"
#include "app/error_report.h"
#include "app/event_throttle.h"
#include "app/export_formats.h"
#include "app/file_opener.h"
#include "app/grid_header.h"
#include "app/grid_view.h"
#include "app/import_messages.h"
#include "app/import_progress_display.h"
#include "app/price_list_model.h"
#include "app/progress_dialog.h"
#include "app/status_panel.h"
#include "app/ui_translations.h"
#include "app/wait_cursor.h"
#include "app/window_features.h"
#include "app/working_file_error_dialog.h"
#include "grid/font.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <array>
#include <cstdio>
#include <filesystem>

#ifndef TRELM_VERSION
// Used only by the About box when the build defines no version.
#define TRELM_VERSION "0.0.0"
#endif

namespace {

// The window's settings.
constexpr const char* kCaption = "Trelm Datei-Format Import";
// Applied once in the constructor through resize() and move(); the restored window settings may
// replace them later.
constexpr int kLeft = 315;
constexpr int kTop = 194;
constexpr int kWidth = 696;
constexpr int kHeight = 480;
// Panel 0 holds messages at this fixed width; panel 1, the record position, takes the remaining
// stretch.
constexpr int kStatusPanel0Width = 350;
// Button face of the classic desktop colours.
const QColor kButtonFace(0xD4, 0xD0, 0xC8);

// From this many rows on, closing the table (which writes the working file)
// shows a progress window first.
constexpr int kCloseProgressRows = 100000;

// The title marker of a sort direction, indexed by SortAscending.
constexpr std::array<TSortMarker, 2> kMarkerOfDirection = {TSortMarker::smDown, TSortMarker::smUp};

} // namespace

// The command runs at once, inside this call, so lambdas that capture locals by reference are
// fine. Nothing is rethrown: a std::exception is reported with its own text, and anything else
// with a translated "Unknown error".
template <class Command> void TFORM_TRELMIMPORT::guarded(Command&& command) {
    try {
        command();
    } catch (const std::exception& error) {
        reportError(error.what());
    } catch (...) {
        reportError(
            QCoreApplication::translate("TFORM_TRELMIMPORT", "Unknown error").toStdString());
    }
}

// The order matters: the services are filled before anything can report, the menus exist before
// WindowFeatures and buildEditAndViewMenus use them, and formCreate() runs last, once the view and
// the progress dialog exist.
TFORM_TRELMIMPORT::TFORM_TRELMIMPORT(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent)
    , TComponent(nullptr)
    , m_services(std::move(services)) {
    setName("FORM_TRELMIMPORT");
    // The same pattern repeats for each service: a null pointer gets an implementation owned by an
    // m_own* member, and m_services points at it, so the rest of the code only reads m_services.
    if (!m_services.fileDialogs) {
        m_ownDialogs = std::make_unique<QtFileDialogs>(this);
        m_services.fileDialogs = m_ownDialogs.get();
    }
    if (!m_services.fileOpener) {
        m_ownOpener = std::make_unique<DesktopFileOpener>();
        m_services.fileOpener = m_ownOpener.get();
    }
    if (!m_services.errorReporter) {
        m_ownReporter = std::make_unique<MessageBoxErrorReporter>(this);
        m_services.errorReporter = m_ownReporter.get();
    }
    if (!m_services.waitCursor) {
        m_ownWaitCursor = std::make_unique<OverrideWaitCursor>();
        m_services.waitCursor = m_ownWaitCursor.get();
    }
    // With no registry given, the session gets an empty one and no export format is available.
    m_session = std::make_unique<PriceListSession>(
        m_services.exportClasses.value_or(TExportClassRegistry()));
    if (!m_services.workingFileErrorDialog) {
        m_ownWorkingFileErrorDialog = std::make_unique<MessageBoxWorkingFileErrorDialog>(this);
        m_services.workingFileErrorDialog = m_ownWorkingFileErrorDialog.get();
    }

    // The window.
    setWindowTitle(QString::fromLatin1(kCaption));
    QFont windowFont(QString::fromStdString(resolveFontName("MS Sans Serif")));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kButtonFace);
    colours.setColor(QPalette::Button, kButtonFace);
    setPalette(colours);
    resize(kWidth, kHeight);
    move(kLeft, kTop);

    // The session's table, data source and grid, shown by the view.
    dataSource1().setAutoEdit(false);
    // Every cursor or data change in the table refreshes the status bar's panels.
    dataSource1().setOnDataChange([this](TDataSource&, TField*) { dataSource1DataChange(); });
    dbGrid1().setName("DBGrid1");

    // The model wraps the session's grid. The view is a Qt child of the window, but the destructor
    // deletes it explicitly so it never outlives the model.
    m_model = std::make_unique<PriceListModel>(dbGrid1());
    m_view = new GridView(dbGrid1(), *m_model, this);
    m_view->setObjectName(QStringLiteral("DBGrid1"));
    m_view->setErrorHandler([this](const std::exception& error) { reportError(error.what()); });
    m_view->titleHeader()->setMarkerQuery(
        [this](const TField& field) { return dbGrid1GetBtnParams(field); });
    // The header reports a grid column index, which is turned into the grid's column at click
    // time.
    connect(m_view, &GridView::titleClicked, this, [this](int gridColumn) {
        guarded([&] { dbGrid1TitleClick(dbGrid1().column(gridColumn)); });
    });
    connect(m_view, &GridView::cornerClicked, this, &TFORM_TRELMIMPORT::openColumnChooser);
    setCentralWidget(m_view);

    // One dialog is shared by the import, the export and closeTable; closeTable hides its Cancel
    // only for the moment it is shown.
    m_progressDialog1 = std::make_unique<TProgressDialog>(this);
    m_progressDialog1->setObjectName(QStringLiteral("ProgressDialog1"));
    // Long work can be stopped (Cancel, Esc).
    m_progressDialog1->setShowCancel(true);
    m_progressDialog1->setScreenPosition(TScreenPosition::poDesktopCenter);
    // This 200 ms also paces closeTable's progress updates through its EventThrottle.
    m_progressDialog1->setInterval(200);

    m_saveDialog1.filter = ExportFilter;
    m_saveDialog1.filterIndex = 1;
    m_saveDialog1.fileName = ExportDefaultFileName;
    m_saveDialog1.defaultExt = ExportDefaultExt;
    // The dialog completes a typed name with the chosen type's extension through
    // completedExportFileName.
    m_saveDialog1.completeName = completedExportFileName;

    // buildMenu creates m_mnuOpenFile and m_cleartable1, which buildEditAndViewMenus needs.
    // WindowFeatures is created in between because it builds the Edit menu that
    // buildEditAndViewMenus looks up by name.
    buildMenu();
    buildStatusBar();
    m_features = new WindowFeatures(*this);
    buildEditAndViewMenus();

    formCreate();
}

// After the view is deleted and the model reset, the remaining members go in reverse order of
// declaration, so the session is destroyed after them.
TFORM_TRELMIMPORT::~TFORM_TRELMIMPORT() {
    // A window destroyed without its close still leaves no working file: the
    // session's destructor closes it. The view refers to the model and the
    // grid: it goes first.
    delete m_view;
    m_view = nullptr;
    m_model.reset();
}

void TFORM_TRELMIMPORT::buildMenu() {
    QMenu* file1 = menuBar()->addMenu(tr("&File"));
    m_openFile1 = file1->addAction(tr("&Open File ..."));
    m_openFile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_openFile1, &QAction::triggered, this, &TFORM_TRELMIMPORT::openFile1Click);
    m_export1 = file1->addAction(tr("&Export..."));
    m_export1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_export1, &QAction::triggered, this, &TFORM_TRELMIMPORT::export1Click);
    file1->addSeparator();
    m_exit1 = file1->addAction(tr("E&xit"));
    m_exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Exit closes the window the normal way, through formClose.
    connect(m_exit1, &QAction::triggered, this, &QWidget::close);

    QMenu* options1 = menuBar()->addMenu(tr("&Options"));
    m_mnuOpenFile = options1->addAction(tr("Open file &after export"));
    m_mnuOpenFile->setCheckable(true);
    // Checked by default; the export reads this state to decide whether to open the written file.
    m_mnuOpenFile->setChecked(true);
    options1->addSeparator();
    m_cleartable1 = options1->addAction(tr("C&lear Table"));
    m_cleartable1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    connect(m_cleartable1, &QAction::triggered, this, &TFORM_TRELMIMPORT::cleartable1Click);

    QMenu* help1 = menuBar()->addMenu(tr("&Help"));
    m_help = help1->addAction(tr("&About Viewer..."));
    connect(m_help, &QAction::triggered, this, &TFORM_TRELMIMPORT::showAbout);
}

// Requires a QMenu child named "EditMenu". Undo and Redo go before its first item, followed by a
// separator.
void TFORM_TRELMIMPORT::buildEditAndViewMenus() {
    QMenu* edit = findChild<QMenu*>(QStringLiteral("EditMenu"));
    QAction* firstEdit = edit->actions().value(0);
    m_undo1 = new QAction(tr("&Undo"), this);
    m_undo1->setShortcut(QKeySequence::Undo);
    connect(m_undo1, &QAction::triggered, this, &TFORM_TRELMIMPORT::undo1Click);
    m_redo1 = new QAction(tr("&Redo"), this);
    m_redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(m_redo1, &QAction::triggered, this, &TFORM_TRELMIMPORT::redo1Click);
    edit->insertActions(firstEdit, {m_undo1, m_redo1});
    edit->insertSeparator(firstEdit);
    // Behind Copy: the commands that remove rows. Clear Table is the same
    // action as under Options, so that its shortcut stays one.
    QAction* afterCopy = edit->actions().value(edit->actions().indexOf(firstEdit) + 1);
    m_deleteRows1 = new QAction(tr("&Delete Rows"), this);
    m_deleteRows1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(m_deleteRows1, &QAction::triggered, this, &TFORM_TRELMIMPORT::deleteRows1Click);
    // One QAction can sit in both menus; a second action with the same shortcut would make the key
    // ambiguous.
    edit->insertActions(afterCopy, {m_deleteRows1, m_cleartable1});
    // The history can change without these actions (for example when the view deletes rows), so
    // their enabled state is refreshed each time Edit opens.
    connect(edit, &QMenu::aboutToShow, this, &TFORM_TRELMIMPORT::updateUndoActions);
    // Ctrl+Delete in the grid and Edit > Delete Rows both end here, through the view's
    // deleteRowsCommand.
    m_view->setRowsDeleter([this](std::vector<int> rows) {
        m_session->deleteRows(std::move(rows));
        updateUndoActions();
    });

    // View, between Edit and Options.
    auto* view = new QMenu(tr("&View"), this);
    view->setObjectName(QStringLiteral("ViewMenu"));
    QAction* options = nullptr;
    // The Options menu is found as the top-level menu holding m_mnuOpenFile. If none holds it,
    // options stays null and insertMenu appends View at the end.
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() && top->menu()->actions().contains(m_mnuOpenFile))
            options = top;
    }
    menuBar()->insertMenu(options, view);
    m_sortByMenu = view->addMenu(tr("&Sort by"));
    m_sortByMenu->setObjectName(QStringLiteral("SortByMenu"));
    // Filled as the View menu opens, so that its columns are the grid's now.
    connect(view, &QMenu::aboutToShow, this, &TFORM_TRELMIMPORT::fillSortByMenu);
    m_columns1 = view->addAction(tr("&Columns..."));
    connect(m_columns1, &QAction::triggered, this, &TFORM_TRELMIMPORT::openColumnChooser);
    updateUndoActions();

    // F10 opens the first menu, as on the other desktops' programs.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this,
            [this] { menuBar()->setActiveAction(menuBar()->actions().value(0)); });
    addAction(menuKey);
}

// Rebuilt each time the menu opens. It walks the header's visual order, skipping hidden sections
// and sections with no grid column, so the items match the columns the user sees now.
void TFORM_TRELMIMPORT::fillSortByMenu() {
    m_sortByMenu->clear();
    const QHeaderView* header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const TColumn* column = m_model->columnAt(logical);
        if (!column)
            continue;
        QString title = m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        // A title's own '&' is no mnemonic.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = m_sortByMenu->addAction(title);
        item->setCheckable(true);
        const std::string field = column->fieldName();
        item->setChecked(field == m_sortedField);
        // Chosen again, the order reverses, as a second click on the title.
        connect(item, &QAction::triggered, this, [this, field] {
            guarded([&] {
                for (int i = 0; i < dbGrid1().columnCount(); ++i) {
                    if (dbGrid1().column(i).fieldName() == field) {
                        dbGrid1TitleClick(dbGrid1().column(i));
                        return;
                    }
                }
            });
        });
    }
}

void TFORM_TRELMIMPORT::updateUndoActions() {
    m_undo1->setEnabled(m_session->undoHistory().canUndo());
    m_redo1->setEnabled(m_session->undoHistory().canRedo());
}

// The actions are refreshed even when undo throws, since the history may have moved anyway.
void TFORM_TRELMIMPORT::undo1Click() {
    guarded([&] { m_session->undo(); });
    updateUndoActions();
}

void TFORM_TRELMIMPORT::redo1Click() {
    guarded([&] { m_session->redo(); });
    updateUndoActions();
}

void TFORM_TRELMIMPORT::deleteRows1Click() {
    m_view->deleteRowsCommand();
}

void TFORM_TRELMIMPORT::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Panel 0 holds showMessage() texts; panel 1 holds the record position.
    for (int i = 0; i < 2; ++i)
        m_panels[i] = new StatusPanel(bar);
    m_panels[0]->setFixedWidth(kStatusPanel0Width);
    bar->addWidget(m_panels[0]);
    bar->addWidget(m_panels[1], 1);
    // The note sits at the right edge as a permanent widget, so status messages do not cover it.
    if (!m_services.workingFileNote.empty())
        bar->addPermanentWidget(
            new QLabel(QString::fromStdString(m_services.workingFileNote), bar));
}

void TFORM_TRELMIMPORT::showAbout() {
    QMessageBox::about(this, QString::fromLatin1(ApplicationTitle),
                       QStringLiteral("<b>trelm-viewer</b> %1<br>%2")
                           .arg(QStringLiteral(TRELM_VERSION), tr("Viewer for Trelm price lists")));
}

void TFORM_TRELMIMPORT::reportError(const std::string& message) {
    m_services.errorReporter->report(message);
}

// Replaced by dataSource1DataChange(), which blanks panel 0 on the next change.
void TFORM_TRELMIMPORT::showMessage(const std::string& text) {
    m_panels[0]->setText(QString::fromStdString(text));
}

// --- Start-up and shutdown -------------------------------------------------------------

void TFORM_TRELMIMPORT::formCreate() {
    // If the table stays closed, whether declined or failed, no argument is imported.
    try {
        if (!openTableOrSetAside())
            return;
    } catch (const std::exception& error) {
        reportError(error.what());
        return;
    }
    importArguments(m_services.arguments);
}

// For example, with arguments a (no file), b (imports) and c (throws), and then d: b is imported,
// a's note is reported, then c's error, and d is never tried.
void TFORM_TRELMIMPORT::importArguments(const std::vector<std::string>& arguments) {
    try {
        // Arguments that name no file are skipped and said after the
        // imports, in one report.
        std::string skipped;
        const auto reportSkipped = [&] {
            if (!skipped.empty())
                reportError(skipped);
        };
        for (const std::string& argument : arguments) {
            const std::string why = argumentNamesNoFile(argument);
            if (!why.empty()) {
                // Notes are joined with newlines so that all skipped arguments appear in one
                // report.
                skipped += (skipped.empty() ? "" : "\n") + importErrorMessage(argument, why);
                continue;
            }
            try {
                importFile(argument);
            } catch (...) {
                reportSkipped();
                throw;
            }
        }
        reportSkipped();
    } catch (const std::exception& error) {
        reportError(error.what());
    }
}

void TFORM_TRELMIMPORT::openTable() {
    m_session->open(m_services.workingFilePath);
}

// The first open's error is rethrown unless this run has not opened the working file, the table is
// inactive, and the path names an existing regular file. Only then is setting the file aside
// offered.
bool TFORM_TRELMIMPORT::openTableOrSetAside() {
    try {
        openTable();
        return true;
    } catch (const std::exception& error) {
        const std::string path = data().fileName();
        std::error_code statusError;
        // Only a working file that is there and failed to load is offered;
        // a failing sort of a loaded table is an error like any other.
        if (m_session->openedWorkingFile() || data().active() || path.empty() ||
            !std::filesystem::is_regular_file(path, statusError))
            throw;
        // The aside name is derived from the current time, so each set-aside gets its own name.
        const std::string aside = setAsideName(path, std::chrono::system_clock::now());
        if (!m_services.workingFileErrorDialog->offerSetAside(path, error.what(), aside))
            return false;
        setAsideWorkingFile(path, aside);
    }
    // Runs after the file was set aside. An error from this second open reaches formCreate().
    openTable();
    return true;
}

void TFORM_TRELMIMPORT::closeTable() {
    // Small, inactive or hidden tables close directly. For example, 99,999 rows close with no
    // dialog, while 100,000 rows show progress.
    if (!data().active() || data().rowCount() < kCloseProgressRows || !isVisible()) {
        m_session->close();
        return;
    }
    // The write reports the rows written; the window shows them in the
    // progress window (no Cancel: the close must end) while the event loop
    // takes no input.
    BusyScope busy;
    // The row count becomes the dialog's 0 to rows range; written counts are reported against it.
    const auto rows = static_cast<std::uint32_t>(data().rowCount());
    m_progressDialog1->setCaption(tr("Saving the working file...").toStdString());
    m_progressDialog1->setText(
        fillIn(tr("Writing %1 rows to %2"), {std::to_string(rows), data().fileName()}));
    m_progressDialog1->setMin(0);
    m_progressDialog1->setMax(rows);
    m_progressDialog1->setPosition(0);
    // Cancel is hidden only for this showing. The setting is restored so that later imports offer
    // Cancel again.
    const bool showCancel = m_progressDialog1->showCancel();
    m_progressDialog1->setShowCancel(false);
    m_progressDialog1->show();
    m_progressDialog1->setShowCancel(showCancel);
    EventThrottle throttle(std::chrono::milliseconds(m_progressDialog1->interval()));
    data().setOnSaveProgress([this, &throttle](std::int64_t written, std::int64_t) {
        if (!throttle.due())
            return;
        m_progressDialog1->setPosition(static_cast<std::uint32_t>(written));
        m_progressDialog1->refresh();
    });
    // The handler captures the local throttle by reference, so it must be removed on both the
    // normal and the failing path before the throttle goes out of scope.
    const auto done = [this] {
        data().setOnSaveProgress({});
        m_progressDialog1->hide();
    };
    try {
        m_session->close();
    } catch (...) {
        done();
        throw;
    }
    done();
}

bool TFORM_TRELMIMPORT::formClose() {
    // A close that failed once ends the run without writing again.
    try {
        closeTable();
    } catch (const std::exception& error) {
        reportError(error.what());
        return false;
    }
    // Set only after a successful close, so that closeEvent accepts later close events at once
    // without closing again.
    m_shutDown = true;
    return true;
}

// A failed formClose ignores the event, and the window stays open with its rows.
void TFORM_TRELMIMPORT::closeEvent(QCloseEvent* event) {
    if (m_shutDown || formClose())
        event->accept();
    else
        event->ignore();
}

// --- Commands ------------------------------------------------------------------------------

void TFORM_TRELMIMPORT::importFile(const std::string& fileName) {
    if (!data().active())
        throw std::runtime_error(fillIn(tr("Cannot import %1: the table is not open, because its "
                                           "working file %2 could not be loaded. Move that file "
                                           "away and start the program again"),
                                        {fileName, data().fileName()}));
    // No other command may start while the import lets the event loop run.
    BusyScope busy;
    // The display is given the busy scope it runs under.
    ImportProgressDisplay display(*m_progressDialog1, fileName, &busy);
    // The grid fills and the counter counts while the rest is read.
    display.setRowsArrived([this] {
        m_view->priceListModel().showArrivedRows();
        dataSource1DataChange();
    });
    ImportResult result;
    try {
        result =
            m_session->importFile(fileName, m_services.waitCursor, &display,
                                  m_features ? m_features->importCodePage() : CodePage::Automatic);
    } catch (const std::exception& error) {
        // "File not found" alone does not say which of several files.
        throw std::runtime_error(importErrorMessage(fileName, error.what()));
    }
    // The display is finished before WindowFeatures reports the result.
    display.finish();
    if (m_features)
        m_features->showImport(result);
    // Only the file's last component is shown; for example, /data/liste.csv appears as liste.csv,
    // together with the count of rows kept.
    if (result.stopped)
        showMessage(fillIn(tr(" Import of %1 cancelled; %2 rows were kept"),
                           {std::filesystem::path(fileName).filename().string(),
                            std::to_string(result.rowsAdded)}));
}

void TFORM_TRELMIMPORT::openFile1Click() {
    const std::optional<std::string> fileName = m_services.fileDialogs->openFileName();
    // An empty optional means the user cancelled the dialog.
    if (!fileName)
        return;
    guarded([&] { importFile(*fileName); });
}

void TFORM_TRELMIMPORT::cleartable1Click() {
    guarded([&] { m_session->clear(); });
    updateUndoActions();
}

// Any data change also blanks a message shown in panel 0. A negative record number means a row is
// being inserted.
void TFORM_TRELMIMPORT::dataSource1DataChange() {
    m_panels[0]->setText(QStringLiteral(" "));
    const int recNo = data().recNo();
    if (recNo < 0) {
        m_panels[1]->setText(tr("  Inserting..."));
        return;
    }
    // An empty table stands on no record: "0 of 0".
    const int count = data().recordCount();
    // For example, recNo 0 with count 5 shows "1 of 5", and count 0 shows "0 of 0" whatever recNo
    // is.
    m_panels[1]->setText(tr("  %1 of %2").arg(count == 0 ? 0 : recNo + 1).arg(count));
}

// --- Title-click sorting -----------------------------------------------------------------------

void TFORM_TRELMIMPORT::dbGrid1TitleClick(const TColumn& column) {
    // A new field starts descending, and a repeated click flips the direction. For example, Preis,
    // then Preis, then Nummer gives descending, ascending, descending.
    const std::string field = column.fieldName();
    if (field == m_sortedField)
        m_sortAscending = !m_sortAscending;
    else
        m_sortAscending = false;
    // A failing sort leaves the marker where it was.
    m_session->sort(field, m_sortAscending);
    m_sortedField = field;
    // Repainting the header shows the new marker, which is taken from dbGrid1GetBtnParams.
    m_view->titleHeader()->viewport()->update();
}

// Index 1 (ascending) gives smUp and index 0 gives smDown; every other field gets no marker.
TSortMarker TFORM_TRELMIMPORT::dbGrid1GetBtnParams(const TField& field) const {
    if (field.fieldName() == m_sortedField)
        return kMarkerOfDirection[m_sortAscending ? 1 : 0];
    return TSortMarker::smNone;
}

// --- Column chooser
// --------------------------------------------------------------------------------

void TFORM_TRELMIMPORT::openColumnChooser() {
    // The chooser edits the grid's columns directly; only on Accept is the view resynchronised
    // with them.
    ColumnChooserDialog chooser(dbGrid1(), SelectColumnsDialogStrings{}, this);
    chooser.setObjectName(QStringLiteral("SelectColumnsDialog"));
    // Just below the top-left cell.
    const QPoint below(0, m_view->horizontalHeader()->height());
    // The top-left point below the header row, mapped to screen coordinates.
    chooser.move(m_view->mapToGlobal(below));
    if (chooser.exec() == QDialog::Accepted)
        m_view->syncFromGrid();
}
