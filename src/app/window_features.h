#pragma once

#include "base/code_pages.h"

#include <QObject>
#include <string>
#include <vector>

class FindBar;
class QAction;
class QLabel;
class QMenu;
class TFORM_TRELMIMPORT;
struct ImportResult;

// What a user of a price-list viewer reaches for, added to the main window:
//
// - Edit menu: "Copy" (Ctrl+C) puts the selected rows, or the current row
//   when none is selected, on the clipboard (copyRows: tab-separated text
//   with a title line, and an HTML table); "Find..." (Ctrl+F) opens the find
//   bar below the grid; "Find Next" (F3) and "Find Previous" (Shift+F3);
//   "Select All Matches".
// - File > "Code page": the code page "Open File ..." imports in
//   (Automatic, Windows-1252, DOS 850, DOS 437, UTF-8); a permanent panel
//   of the status bar says which one each import used.
// - Drop: price-list files dropped onto the window are imported in the
//   order given, each as "Open File ..." imports it; a file that cannot be
//   read (a folder, a missing file) gives the import's error for that file
//   and the others are still imported.
//
// Owned by the window (a QObject child); UI thread.
class WindowFeatures : public QObject {
    Q_OBJECT
public:
    explicit WindowFeatures(TFORM_TRELMIMPORT& window);

    FindBar* findBar() const { return m_findBar; }
    QAction* copy1() const { return m_copy1; }
    QAction* find1() const { return m_find1; }
    QAction* findNext1() const { return m_findNext1; }
    QAction* findPrevious1() const { return m_findPrevious1; }
    QMenu* codePageMenu() const { return m_codePageMenu; }
    QLabel* codePagePanel() const { return m_codePagePanel; }

    // The code page of the next import (the File > "Code page" choice).
    CodePage importCodePage() const { return m_importCodePage; }
    void setImportCodePage(CodePage codePage);

    // Copy: the selected rows or the current row to the clipboard. Raises
    // what the export raises.
    void copySelection();
    // Imports `files` in order as "Open File ..." does; an error of one file
    // is reported and the next one follows.
    void importFiles(const std::vector<std::string>& files);
    // Shows in the status bar which code page an import used.
    void showImport(const ImportResult& statistics);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();

    TFORM_TRELMIMPORT& m_window;
    FindBar* m_findBar = nullptr;
    QAction* m_copy1 = nullptr;
    QAction* m_find1 = nullptr;
    QAction* m_findNext1 = nullptr;
    QAction* m_findPrevious1 = nullptr;
    QAction* m_selectAllMatches1 = nullptr;
    QMenu* m_codePageMenu = nullptr;
    QLabel* m_codePagePanel = nullptr;
    CodePage m_importCodePage = CodePage::Automatic;
};
