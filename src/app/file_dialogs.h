#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// The save dialog's settings, kept by the window between exports.
//
// filter:      "Name|patterns|Name|patterns|..." - pairs of a name shown to
//              the user and its patterns separated by ';'
// filterIndex: the selected pair, numbered from 1
// fileName:    the proposed name; after a confirmed use the chosen one
// defaultExt:  the extension (without dot) added to a name typed without one
// completeName: when set, the name saved under for a confirmed `typed` name
//              and file type (for example with the type's extension added);
//              the overwrite question is asked for the completed name
// The dialog always asks before overwriting an existing file.
struct SaveDialogSettings {
    std::string filter;
    int filterIndex = 1;
    std::string fileName;
    std::string defaultExt;
    std::function<std::string(const std::string& typed, int filterIndex)> completeName;
};

// One pair of a filter text.
struct FileFilter {
    std::string name;                  // "HTML (*.htm;*.html)"
    std::vector<std::string> patterns; // "*.htm", "*.html"
};

// Splits a filter text at '|' into pairs. A trailing name without patterns
// gets none.
std::vector<FileFilter> parseFileFilter(const std::string& filter);

// The open and save dialogs of the window. The program shows Qt's dialogs;
// tests script the answers.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The open dialog: all files, no title; a typed name of a file that does
    // not exist is accepted. nullopt when the user cancels.
    virtual std::optional<std::string> openFileName() = 0;
    // The save dialog with `dialog`'s settings. On confirmation stores the
    // chosen file name and filter index into `dialog` and returns true; on
    // cancel leaves it unchanged and returns false.
    virtual bool executeSave(SaveDialogSettings& dialog) = 0;

    // The folder the open dialog starts in; empty: the current folder. The
    // program's dialog keeps the folder of the file chosen last.
    const std::string& openFolder() const { return m_openFolder; }
    void setOpenFolder(std::string folder) { m_openFolder = std::move(folder); }

protected:
    std::string m_openFolder;
};

// Qt's file dialogs, modal over `parent`. File names are local 8-bit
// (UTF-8) paths.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent)
        : m_parent(parent) {}
    std::optional<std::string> openFileName() override;
    bool executeSave(SaveDialogSettings& dialog) override;

private:
    QWidget* m_parent;
};
