/*
 * Saves and restores the main window's layout and choices in a QSettings store: the geometry, the
 * order, visibility and user widths of the columns, the open and export folders, the export type
 * and the import code page. Each call opens the store afresh through openSettings, as an INI file
 * when a name was given and otherwise as the user's native settings. restore() reads the keys that
 * save() writes, and save() syncs at the end. The constructor records the window's position and
 * size for Reset Layout, which also puts the columns back in PriceListGridColumns order and shows
 * them all.
 */
#include "app/window_settings.h"

#include "app/export_formats.h"
#include "app/file_dialogs.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/window_features.h"
#include "base/code_pages.h"
#include "grid/db_grid.h"
#include "grid/price_list_grid.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <array>
#include <filesystem>
#include <memory>

namespace {

// A stored import/codePage name counts only if it matches one of these; any other name is ignored.
constexpr std::array kCodePages = {CodePage::Automatic, CodePage::Windows1252, CodePage::Dos850,
                                   CodePage::Dos437,    CodePage::Utf8,        CodePage::Iso885915};

std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    // On this platform the native format is an INI file named ".conf".
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("trelm-viewer"),
                                       QStringLiteral("trelm-viewer"));
}

// Paths pass between std::string and QString through QFile's file-name encoding rather than UTF-8,
// so they stay local-encoded bytes on the std::string side.
QString fromLocal(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The folder of `file`; empty for a name without one.
std::string folderOf(const std::string& file) {
    // "/tmp/prices.csv" gives "/tmp", and "prices.csv" gives an empty string.
    const std::filesystem::path path(file);
    return path.has_parent_path() ? path.parent_path().string() : std::string();
}

} // namespace

WindowSettings::WindowSettings(TFORM_TRELMIMPORT& window, const QString& file)
    : QObject(&window)
    , m_window(window)
    , m_file(file)
    , m_defaultGeometry(window.pos(), window.size()) {
    // Options > Reset Layout, below the menu's other items.
    for (QAction* action : window.menuBar()->actions()) {
        QMenu* menu = action->menu();
        // The menu that holds mnuOpenFile gets the Reset Layout action; if no menu holds it, no
        // action is added.
        if (!menu || !menu->actions().contains(window.mnuOpenFile()))
            continue;
        menu->addSeparator();
        m_resetLayout = menu->addAction(tr("&Reset Layout"));
        m_resetLayout->setObjectName(QStringLiteral("ResetLayout"));
        connect(m_resetLayout, &QAction::triggered, this, &WindowSettings::resetLayout);
    }
}

WindowSettings::~WindowSettings() = default;

QString WindowSettings::fileName() const {
    // A store is opened only to ask for its path.
    return openSettings(m_file)->fileName();
}

void WindowSettings::restore() {
    const std::unique_ptr<QSettings> settings = openSettings(m_file);
    const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
    // With no stored geometry, for example on a first start, the window keeps its own size and
    // place.
    if (!geometry.isEmpty())
        m_window.restoreGeometry(geometry);
    restoreColumns(*settings);

    const QString openFolder = settings->value(QStringLiteral("folders/open")).toString();
    if (!openFolder.isEmpty())
        m_window.fileDialogs().setOpenFolder(toLocal(openFolder));

    SaveDialogSettings& save = m_window.saveDialog1();
    bool typeRead = false;
    const int type = settings->value(QStringLiteral("export/type")).toInt(&typeRead);
    // A stored type is used only if it reads as an integer that exportFormatOfFilterIndex accepts;
    // otherwise the current filterIndex stays.
    if (typeRead && exportFormatOfFilterIndex(type))
        save.filterIndex = type;
    // The proposed name goes with the type: its extension decides the format.
    std::filesystem::path proposed(save.fileName);
    if (const std::string extension = extensionOfFilterIndex(save.filterIndex); !extension.empty())
        proposed.replace_extension(extension);
    const QString exportFolder = settings->value(QStringLiteral("folders/export")).toString();
    // A stored export folder replaces the folder of the proposed name but keeps its file name:
    // "/old/a.csv" with the folder "/data" becomes "/data/a.csv".
    if (!exportFolder.isEmpty())
        proposed = std::filesystem::path(toLocal(exportFolder)) / proposed.filename();
    save.fileName = proposed.string();

    const QString codePage = settings->value(QStringLiteral("import/codePage")).toString();
    // The stored name is compared with the codePageName of each choice; no match leaves the
    // current choice unchanged.
    for (const CodePage choice : kCodePages)
        if (codePage ==
            QLatin1String(codePageName(choice).data(), qsizetype(codePageName(choice).size())))
            m_window.features().setImportCodePage(choice);
}

void WindowSettings::save() const {
    const std::unique_ptr<QSettings> settings = openSettings(m_file);
    settings->setValue(QStringLiteral("window/geometry"), m_window.saveGeometry());
    saveColumns(*settings);
    const std::string& openFolder = m_window.fileDialogs().openFolder();
    // Empty folders are not written, so a value stored earlier survives.
    if (!openFolder.empty())
        settings->setValue(QStringLiteral("folders/open"), fromLocal(openFolder));
    const std::string exportFolder = folderOf(m_window.saveDialog1().fileName);
    if (!exportFolder.empty())
        settings->setValue(QStringLiteral("folders/export"), fromLocal(exportFolder));
    settings->setValue(QStringLiteral("export/type"), m_window.saveDialog1().filterIndex);
    const std::string_view codePage = codePageName(m_window.features().importCodePage());
    settings->setValue(QStringLiteral("import/codePage"),
                       QString::fromLatin1(codePage.data(), qsizetype(codePage.size())));
    // sync writes the store now rather than when the QSettings object is destroyed.
    settings->sync();
}

void WindowSettings::saveColumns(QSettings& settings) const {
    const TDBGrid& grid = m_window.dbGrid1();
    const GridView& view = m_window.gridView();
    // The old array is removed first, so a grid with fewer columns than the last save leaves no
    // stale entries behind.
    settings.remove(QStringLiteral("columns"));
    settings.beginWriteArray(QStringLiteral("columns"), grid.columnCount());
    for (int i = 0; i < grid.columnCount(); ++i) {
        const TColumn& column = grid.column(i);
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("field"), QString::fromStdString(column.fieldName()));
        settings.setValue(QStringLiteral("visible"), column.visible());
        // A width of 0 marks a column the user never sized; restoreColumns sets no width for it.
        settings.setValue(QStringLiteral("width"), view.userSized(column) ? column.width() : 0);
    }
    settings.endArray();
}

void WindowSettings::restoreColumns(QSettings& settings) {
    TDBGrid& grid = m_window.dbGrid1();
    GridView& view = m_window.gridView();
    const int count = settings.beginReadArray(QStringLiteral("columns"));
    int placed = 0;
    // Each stored field found in the grid moves to the next place in stored order. Fields unknown
    // to the grid are skipped.
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        TColumn* column = grid.columnByFieldName(
            settings.value(QStringLiteral("field")).toString().toStdString());
        // A field named twice is placed once.
        if (!column || column->index() < placed)
            continue;
        grid.moveColumn(column->index(), placed++);
        // A missing visibility entry counts as visible.
        column->setVisible(settings.value(QStringLiteral("visible"), true).toBool());
        const int width = settings.value(QStringLiteral("width"), 0).toInt();
        if (width > 0)
            view.setUserWidth(*column, width);
    }
    settings.endArray();
    // If the store hid every column, the first one is shown again so the grid is never blank.
    if (grid.visibleColumnCount() == 0 && grid.columnCount() > 0)
        grid.column(0).setVisible(true);
    // The view is synced only after all grid changes, so it takes the new order and visibility at
    // once.
    view.syncFromGrid();
}

void WindowSettings::resetLayout() {
    // A maximised or full-screen window is returned to normal first, so the default size and place
    // take effect at once.
    if (m_window.isMaximized() || m_window.isFullScreen())
        m_window.showNormal();
    m_window.resize(m_defaultGeometry.size());
    m_window.move(m_defaultGeometry.topLeft());
    TDBGrid& grid = m_window.dbGrid1();
    int placed = 0;
    // The columns are placed as restoreColumns places them; a name the grid lacks is skipped.
    for (const std::string_view name : PriceListGridColumns) {
        TColumn* column = grid.columnByFieldName(std::string(name));
        if (column && column->index() >= placed)
            grid.moveColumn(column->index(), placed++);
    }
    for (int i = 0; i < grid.columnCount(); ++i)
        grid.column(i).setVisible(true);
    // Refitting drops the user widths, and the view then syncs to the new order and visibility.
    m_window.gridView().refitAllColumns();
    m_window.gridView().syncFromGrid();
}
