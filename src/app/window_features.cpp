/*
 * Adds an Edit menu, a File > Code page menu, a code-page status panel, a find bar and file drops
 * to an existing main window. The constructor wraps the window's central grid together with the
 * find bar beneath it, builds the menus, and installs this object as the window's event filter for
 * drag and drop. The code-page choice lives in m_importCodePage: the menu writes it, and
 * setImportCodePage also moves the check mark. Errors from Copy and from each dropped file go to
 * the window's reportError instead of escaping into the event loop.
 */
#include "app/window_features.h"

#include "app/codepage.h"
#include "app/find_bar.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/price_list_model.h"
#include "export/copied_rows.h"
#include "import/import_report.h"
#include "import/price_list_import.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// This is the order of the Code page menu; each entry stores its enum value as action data, which
// setImportCodePage matches against.
constexpr CodePage kCodePageChoices[] = {CodePage::Automatic, CodePage::Windows1252,
                                         CodePage::Dos850,    CodePage::Dos437,
                                         CodePage::Utf8,      CodePage::Iso885915};

// The local files among the dropped URLs, in their order.
std::vector<std::string> droppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data)
        return files;
    // URLs that are not local files, such as web links, are skipped; data without URLs gives an
    // empty list.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

} // namespace

WindowFeatures::WindowFeatures(TFORM_TRELMIMPORT& window)
    : QObject(&window)
    , m_window(window) {
    setObjectName(QStringLiteral("WindowFeatures"));
    // The grid and the find bar below it.
    GridView& view = window.gridView();
    auto* centre = new QWidget(&window);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The grid is taken out before the new centre is set, so setCentralWidget does not delete it
    // along with the old central widget. The stretch of 1 gives the grid all the spare height.
    QWidget* grid = window.takeCentralWidget();
    layout->addWidget(grid, 1);
    m_findBar = new FindBar(view, centre);
    layout->addWidget(m_findBar);
    window.setCentralWidget(centre);

    m_codePagePanel = new QLabel(window.statusBar());
    m_codePagePanel->setObjectName(QStringLiteral("CodePagePanel"));
    m_codePagePanel->setFrameShape(QFrame::Panel);
    m_codePagePanel->setFrameShadow(QFrame::Sunken);
    window.statusBar()->addPermanentWidget(m_codePagePanel);

    buildMenus();

    window.setAcceptDrops(true);
    // Drops are handled in eventFilter below, without subclassing the window.
    window.installEventFilter(this);
}

void WindowFeatures::buildMenus() {
    QMenuBar* bar = m_window.menuBar();
    // File > Code page, below "Open File ...".
    QMenu* file = nullptr;
    // The File menu is the top-level menu that holds openFile1. If none holds it, the Code page
    // menu is built but never inserted.
    for (QAction* action : bar->actions()) {
        if (action->menu() && action->menu()->actions().contains(m_window.openFile1()))
            file = action->menu();
    }
    m_codePageMenu = new QMenu(tr("&Code page"), &m_window);
    m_codePageMenu->setObjectName(QStringLiteral("CodePageMenu"));
    // Qt action groups are exclusive by default, so checking one code page unchecks the others.
    auto* group = new QActionGroup(m_codePageMenu);
    for (const CodePage codePage : kCodePageChoices) {
        QAction* choice = m_codePageMenu->addAction(
            QString::fromLatin1(codePageName(codePage).data(), int(codePageName(codePage).size())));
        choice->setCheckable(true);
        choice->setChecked(codePage == m_importCodePage);
        choice->setData(static_cast<int>(codePage));
        group->addAction(choice);
        // A choice only records the code page; the next import reads it through importCodePage().
        connect(choice, &QAction::triggered, this,
                [this, codePage] { m_importCodePage = codePage; });
    }
    if (file)
        file->insertMenu(m_window.export1(), m_codePageMenu);

    // Edit, between File and Options.
    auto* edit = new QMenu(tr("&Edit"), &m_window);
    edit->setObjectName(QStringLiteral("EditMenu"));
    const QList<QAction*> top = bar->actions();
    // Edit goes before the second top-level menu; with fewer than two menus it is appended at the
    // end.
    bar->insertMenu(top.size() > 1 ? top[1] : nullptr, edit);
    m_copy1 = edit->addAction(tr("&Copy"));
    m_copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_copy1->setShortcutContext(Qt::WindowShortcut);
    // Only std::exception is caught and reported here; other exception types leave the slot.
    connect(m_copy1, &QAction::triggered, this, [this] {
        try {
            copySelection();
        } catch (const std::exception& error) {
            m_window.reportError(error.what());
        }
    });
    edit->addSeparator();
    m_find1 = edit->addAction(tr("&Find..."));
    m_find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_find1, &QAction::triggered, m_findBar, &FindBar::open);
    m_findNext1 = edit->addAction(tr("Find &Next"));
    m_findNext1->setShortcut(QKeySequence(Qt::Key_F3));
    connect(m_findNext1, &QAction::triggered, m_findBar, &FindBar::next);
    m_findPrevious1 = edit->addAction(tr("Find &Previous"));
    m_findPrevious1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(m_findPrevious1, &QAction::triggered, m_findBar, &FindBar::previous);
    // A copy request from the find bar triggers the same action, so its errors are reported the
    // same way.
    connect(m_findBar, &FindBar::copyRequested, m_copy1, &QAction::trigger);
    m_findBar->setProgressDialog(&m_window.progressDialog1());
    m_selectAllMatches1 = edit->addAction(tr("Select &All Matches"));
    // The bar is opened first so that the search has its text field and the results have a place
    // to show.
    connect(m_selectAllMatches1, &QAction::triggered, m_findBar, [this] {
        m_findBar->open();
        m_findBar->selectAllMatches();
    });
}

void WindowFeatures::setImportCodePage(CodePage codePage) {
    m_importCodePage = codePage;
    for (QAction* choice : m_codePageMenu->actions())
        choice->setChecked(choice->data().toInt() == static_cast<int>(codePage));
}

// Selected view rows map to table rows, and rows without one (tableRow < 0) are dropped. With
// nothing selected the current row is used; with neither, the clipboard is left as it was.
void WindowFeatures::copySelection() {
    GridView& view = m_window.gridView();
    PriceListModel& model = view.priceListModel();
    std::vector<int> rows;
    for (const int row : view.selectedModelRows()) {
        const int tableRow = model.tableRow(row);
        if (tableRow >= 0)
            rows.push_back(tableRow);
    }
    if (rows.empty() && model.currentRow() >= 0 && model.tableRow(model.currentRow()) >= 0)
        rows.push_back(model.tableRow(model.currentRow()));
    if (rows.empty())
        return;
    const CopiedRows copied = copyRows(m_window.dbGrid1(), rows);
    // The plain text is decoded from the code page and the HTML is read as UTF-8; the clipboard
    // takes ownership of the QMimeData.
    auto* data = new QMimeData;
    data->setText(fromCodePage(copied.text));
    data->setHtml(QString::fromUtf8(copied.html.data(), qsizetype(copied.html.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

void WindowFeatures::importFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // Each file has its own try, so a failed import is reported and the loop goes on with the
        // next file.
        try {
            m_window.importFile(file);
        } catch (const std::exception& error) {
            m_window.reportError(error.what());
        }
    }
}

void WindowFeatures::showImport(const ImportResult& statistics) {
    // The panel reads "Code page: " and the name the import used, followed by "; " and the import
    // notes when there are any.
    QString text =
        tr("Code page: ") + QString::fromLatin1(codePageName(statistics.codePage).data(),
                                                int(codePageName(statistics.codePage).size()));
    const std::string notes = importNotes(statistics);
    if (!notes.empty())
        text += QStringLiteral("; ") + fromCodePage(notes);
    m_codePagePanel->setText(text);
}

bool WindowFeatures::eventFilter(QObject* watched, QEvent* event) {
    // Only the main window's events are handled; events of other watched objects go to the base
    // class.
    if (watched != &m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. A drag without
        // local files is not accepted, and returning false leaves it to the window.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!droppedFiles(drag->mimeData()).empty()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = droppedFiles(drop->mimeData());
        if (files.empty())
            return false;
        drop->acceptProposedAction();
        // After the drop has returned: the file manager does not wait for
        // the imports.
        QTimer::singleShot(0, this, [this, files] { importFiles(files); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
