#pragma once

#include "db/data_source.h"
#include "export/export_class.h"
#include "grid/component.h"
#include "grid/db_grid.h"
#include "import/price_list_import.h"
#include "session/rows_undo_history.h"
#include "table/csv_data_set.h"

#include <memory>
#include <string>
#include <vector>

class SessionProgress;
class StagedTarget;
class ExportRowFeed;
class WaitCursor;

// What an export came to.
enum class ExportStatus {
    Written, // the target holds the whole export
    Failed,  // nothing written: the target is as it was
    Stopped, // the progress answered false: nothing written, the target as it was
};

struct ExportOutcome {
    ExportStatus status = ExportStatus::Failed;
    // Failed: why, naming the user's file (never the stand-in); "" when the
    // exporter recorded a failure without a message.
    std::string message;
    // Failed: the target was refused or could not be replaced, and `message`
    // is "cannot write <target>: <reason>"; false when the exporter failed.
    bool targetError = false;
};

// One price-list session: the price-list table, its data source, the grid
// over it and the component that owns the grid and the exporters, with the
// program's operations on them. The window shows a session, the batch mode
// runs one, tests drive one without a window.
//
//   operation            what it does
//   open(workingFile)    the table on its working file (read when present),
//                        letter case ignored in sorts, sorted by
//                        "Nummer,Bezeichnung" ascending
//   openWithoutWorkingFile()
//                        an empty table that never reads or writes a file
//   importFile(name)     appends the price list's rows; the name joins
//                        importedFiles()
//   sort(list, asc)      the table's sort by a field list
//   deleteRows(rows)     removes rows by 0-based index, any order
//   clear()              removes every row
//   undo() / redo()      takes the last delete or clear back / does it again
//                        (rows_undo_history.h; open and close forget them)
//   close()              writes the working file and deletes it
//   exportTo(format, file)
//                        one export through a staged target
//                        (staged_target.h): the target is replaced only by
//                        a complete export; a failed or stopped one leaves it
//                        and no stand-in behind
//
// Errors of open, import, sort, delete, clear and close are raised (the
// table's and the import's exceptions); exportTo() never raises, it returns
// the outcome.
//
// Ownership: the session owns its components; the document servers behind
// the export list are not owned and REQUIRES: outlive the session. Single-threaded: the thread
// that made it; the progress is called from inside the operation.
class PriceListSession {
public:
    // `exportClasses`: the exporter of each format (programExportClasses(),
    // whose Word and Excel exporters reach the document servers handed to it).
    explicit PriceListSession(TExportClassRegistry exportClasses);
    // Ends an open session as close() would, swallowing errors (a close that
    // failed once does not write again).
    ~PriceListSession();
    PriceListSession(const PriceListSession&) = delete;
    PriceListSession& operator=(const PriceListSession&) = delete;

    // --- Components --------------------------------------------------------
    TComponent& owner() { return m_owner; }
    TCsvDataSet& table() { return m_table; }
    TDataSource& dataSource() { return m_dataSource; }
    TDBGrid& grid() { return m_grid; }
    const TExportClassRegistry& exportClasses() const { return m_exportClasses; }

    // --- Table operations --------------------------------------------------
    // Opens the table on `workingFile`. Raises the table's errors; the table
    // then stays closed and the file stays on disk as it was.
    void open(const std::string& workingFile);
    // Opens an empty table without a working file; close() writes nothing.
    void openWithoutWorkingFile();
    // Whether open() succeeded in this session (only then does close()
    // delete the working file).
    bool openedWorkingFile() const { return m_openedWorkingFile; }

    // Imports the price list `fileName` at the end of the table, behind the
    // wait pointer (may be null). The progress (may be null) hears the bytes
    // read of the file's size after each batch of lines; answering false
    // stops the import, and the rows read so far stay. Raises EInOutError
    // (the file cannot be read) and EImportError (out of memory); rows added
    // before the error stay.
    // The file's text is read in `codePage` (recognised from its bytes by
    // default) and stored in Windows-1252.
    ImportResult importFile(const std::string& fileName, WaitCursor* waitCursor = nullptr,
                            SessionProgress* progress = nullptr,
                            CodePage codePage = CodePage::Automatic);
    // The price lists imported in this session, in order (an export never
    // writes over one of them).
    const std::vector<std::string>& importedFiles() const { return m_importedFiles; }

    // Sorts by the comma-separated field list. Raises the table's sort error.
    void sort(const std::string& fieldList, bool ascending);
    // Deletes the rows with these 0-based indexes (any order, duplicates and
    // indexes past the end ignored) in one pass over the table.
    void deleteRows(std::vector<int> rowIndexes);
    // Empties the table with its controls suspended; the working file is set
    // aside until the step is forgotten (rows_undo_history.h).
    void clear();
    // Takes back the last delete or clear still recorded, or does the last
    // one taken back again; nothing happens when there is none. Raises the
    // table's errors.
    void undo();
    void redo();
    const RowsUndoHistory& undoHistory() const { return m_undo; }

    // Closes the table, which writes the working file, and deletes the
    // working file when open() opened it. Raises when the write fails: the
    // table stays open with its rows; the next close() then ends without
    // writing. Does nothing once closed.
    void close();
    bool closed() const { return m_closed; }

    // --- Export ---------------------------------------------------------------
    // Exports the grid to `fileName` in `format`: the target is checked (not
    // a directory, not one of importedFiles(), its folder writable, a device
    // or pipe only for a streaming format) before any work, then written
    // through a stand-in. The CSV export uses the comma. `progress` may be
    // null.
    // `writeExtension` (".xlsx"), when given, is the extension the exporter
    // writes under in place of the target's: the document servers pick their
    // file format by it.
    ExportOutcome exportTo(TExportFormat format, const std::string& fileName,
                           SessionProgress* progress = nullptr,
                           const std::string& writeExtension = {});
    // Checks and stages `fileName` for an export in `format` as exportTo()
    // does, ahead of the work that fills the table: the batch mode finds an
    // unwritable target before it reads a price list. `inputsToCome` are
    // the files that will be imported (none may be the target). Raises
    // StagedTargetError.
    std::unique_ptr<StagedTarget> stageExport(TExportFormat format, const std::string& fileName,
                                              const std::vector<std::string>& inputsToCome = {},
                                              const std::string& writeExtension = {}) const;
    // Exports into a target staged by stageExport(). With `rows` (not owned)
    // the export takes the table's rows from that feed while it writes them
    // (price_list_stream.h); a feed that fails fails the export.
    ExportOutcome exportTo(TExportFormat format, StagedTarget& target,
                           SessionProgress* progress = nullptr, ExportRowFeed* rows = nullptr);

private:
    // Declared so that the grid goes first and the owner last.
    TComponent m_owner;
    TCsvDataSet m_table;
    // Its rows share the table's arena: declared after the table, so that
    // it goes first.
    RowsUndoHistory m_undo;
    TDataSource m_dataSource;
    TDBGrid m_grid;
    TExportClassRegistry m_exportClasses;
    std::vector<std::string> m_importedFiles;
    bool m_openedWorkingFile = false;
    bool m_closeFailed = false;
    bool m_closed = false;
};
