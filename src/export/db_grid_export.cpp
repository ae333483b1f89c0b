/*
 * Runs one export of a grid in fixed steps. run() checks the grid, snapshots its columns, lets the
 * subclass generate output, saves only on success, and then asks the subclass to close. walkRows()
 * is the row loop the subclasses call: it saves and restores the cursor and disables controls
 * around a pass over all rows, a row selection, or feed batches. It reads rows by index from a CSV
 * table when every exported field allows it. handleExportError() records each failure and rethrows
 * it unless silent.
 */
#include "export/db_grid_export.h"

#include "base/file_error.h"
#include "db/controls_disabled.h"
#include "db/data_set.h"
#include "db/field.h"
#include "db/format_settings.h"
#include "export/export_error.h"
#include "export/plain_text.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <typeinfo>

TCustomDBGridExport::TCustomDBGridExport(TComponent* owner)
    : TComponent(owner) {}

TCustomDBGridExport::~TCustomDBGridExport() = default;

void TCustomDBGridExport::notification(TComponent* component, TOperation operation) {
    TComponent::notification(component, operation);
    // The grid pointer is dropped when that grid is removed, so a later run() raises "No grid
    // assigned" instead of using it.
    if (operation == TOperation::opRemove && m_grid && component == m_grid)
        m_grid = nullptr;
}

bool TCustomDBGridExport::run() {
    // Reset for each run, so hadError() reports only this run.
    m_hadError = false;
    if (!m_grid)
        throw EExportDBGridException("No grid assigned");
    if (!m_grid->dataSource() || !m_grid->dataSet())
        throw EExportDBGridException("Dataset or DataSource unassigned");

    // A temporary file that the run does not commit is removed with it.
    struct OutputFileReset {
        std::unique_ptr<ExportFile>& file;
        ~OutputFileReset() { file.reset(); }
    } outputFileReset{m_outputFile};
    // An output file left by an earlier run is dropped before this run starts.
    m_outputFile.reset();

    m_rowFeedFailed = false;
    collectColumns();
    // Rows the feed could not give would be missing from the output.
    const bool result = generateOutput() && !m_rowFeedFailed;
    if (result)
        saveOutput();
    // saveOutput() runs only on success, and closeOutput() follows either way. An exception from
    // generateOutput() or saveOutput() leaves run() before closeOutput() is reached.
    closeOutput();
    return result;
}

bool TCustomDBGridExport::isExportableField(const TField& field) {
    // Binary, object, variant, interface and GUID types give no text; every type not listed is
    // exportable.
    switch (field.dataType()) {
    case TFieldType::ftUnknown:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftCursor:
    case TFieldType::ftADT:
    case TFieldType::ftArray:
    case TFieldType::ftReference:
    case TFieldType::ftDataSet:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob:
    case TFieldType::ftVariant:
    case TFieldType::ftInterface:
    case TFieldType::ftIDispatch:
    case TFieldType::ftGuid:
        return false;
    default:
        return true;
    }
}

bool TCustomDBGridExport::reportProgress(std::uint32_t min, std::uint32_t max,
                                         std::uint32_t position, const std::string& text) {
    // Without a handler the answer stays true, so the walk never stops early.
    bool answer = true;
    if (m_onProgress)
        m_onProgress(*this, min, max, position, text, answer);
    return answer;
}

void TCustomDBGridExport::saveOutput() {
    // Once the file is committed the pointer is cleared, so the run's reset guard has nothing left
    // to drop.
    if (m_outputFile) {
        m_outputFile->commit();
        m_outputFile.reset();
    }
}

void TCustomDBGridExport::handleExportError() {
    const std::exception_ptr current = std::current_exception();
    // Called outside a handler, there is nothing to record.
    if (!current)
        return;
    m_hadError = true;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        // Only a std::exception supplies a message.
        m_lastExceptionMessage = exceptionText(error);
    } catch (...) {
        // An exception without a message leaves the last message in place.
    }
    // When not silent, the same exception goes on to the caller and onException is not called.
    // When silent, it is swallowed here and onException, if set, is told.
    if (!m_silent)
        std::rethrow_exception(current);
    if (m_onException)
        m_onException(*this);
}

void TCustomDBGridExport::collectColumns() {
    const int count = m_grid->columnCount();
    // Rebuilt each run with one entry per grid column, invisible ones included, so entry i matches
    // grid column i.
    m_columnTable.assign(static_cast<std::size_t>(count), TRecordColumn{});
    for (int i = 0; i < count; ++i) {
        TColumn& column = m_grid->column(i);
        TRecordColumn& entry = m_columnTable[static_cast<std::size_t>(i)];
        entry.column = &column;
        entry.isVisible = column.visible();
        entry.titleCaption = column.titleCaption();
        entry.field = column.field();
        // canExport needs a visible column, a field and an exportable type.
        entry.canExport = entry.isVisible && entry.field && isExportableField(*entry.field);
    }
}

TDataSet& TCustomDBGridExport::dataSet() const {
    return *m_grid->dataSet();
}

OutputSink& TCustomDBGridExport::openOutputFile() {
    m_outputFile =
        std::make_unique<ExportFile>(m_fileName, m_fileNameIsStaged ? FileSink::Placement::InPlace
                                                                    : FileSink::Placement::Staged);
    return *m_outputFile;
}

bool TCustomDBGridExport::canReadByRowIndex(const TCustomCsvDataSet& table) const {
    // With no exportable columns, the result is true.
    for (const TRecordColumn& entry : m_columnTable) {
        if (!entry.canExport)
            continue;
        const TField& field = *entry.field;
        // Each exported field must be a data field of this very table; a field of another kind or
        // of another data set forces the cursor path.
        if (field.dataSet() != &table || field.fieldKind() != TFieldKind::fkData)
            return false;
        // typeid compares exact types, so a subclass of these field classes also forces the cursor
        // path.
        const std::type_info& type = typeid(field);
        if (type != typeid(TStringField) && type != typeid(TIntegerField) &&
            type != typeid(TFloatField))
            return false;
    }
    return true;
}

void TCustomDBGridExport::walkRows(const std::function<void()>& writeRow,
                                   const std::function<void()>& writeFooter) {
    TDataSet& table = dataSet();
    // A row selection: the rows in range, in their order.
    std::vector<int> selected;
    // Out-of-range indexes are dropped and the rest keep their order; the cursor path relies on
    // that order being ascending.
    if (m_rowSelection) {
        for (const int row : *m_rowSelection) {
            if (row >= 0 && row < table.recordCount())
                selected.push_back(row);
        }
    }
    // The progress maximum is the feed's expected rows capped at UINT32_MAX, else the selection's
    // size, else the record count.
    const auto count = static_cast<std::uint32_t>(
        m_rowFeed        ? std::min<std::uint64_t>(m_rowFeed->expectedRows(), UINT32_MAX)
        : m_rowSelection ? selected.size()
                         : table.recordCount());
    reportProgress(0, count, 0, m_caption);

    // Controls stay disabled during the walk and are enabled only after the cursor is restored,
    // also after an error.
    ControlsDisabled controls(table);
    TBookmark bookmark;
    // The first walk error is kept and rethrown only after the cursor is back and the bookmark is
    // freed.
    std::exception_ptr error;
    try {
        bookmark = table.getBookmark();
        const auto* csvTable = dynamic_cast<const TCustomCsvDataSet*>(&table);
        // On the index path, first() is needed only so that eof() can tell an empty table.
        table.first();
        std::uint32_t written = 0;
        if (m_rowFeed) {
            walkFeedRows(table, writeRow, written);
            writeFooter();
            reportProgress(0, written, written, m_caption);
        } else if (csvTable && canReadByRowIndex(*csvTable)) {
            // An empty table writes no rows but still gets the footer and the final progress
            // report.
            if (!table.eof()) {
                // While this is set, readCellText() and readCellValue() read row m_row by index
                // instead of the cursor's fields. It is cleared after the loop and on an error.
                m_rowTable = csvTable;
                const int rows =
                    m_rowSelection ? static_cast<int>(selected.size()) : csvTable->rowCount();
                for (int i = 0; i < rows; ++i) {
                    m_row = m_rowSelection ? selected[static_cast<std::size_t>(i)] : i;
                    writeRow();
                    ++written;
                    // A false answer stops the loop; the rows written so far stay.
                    if (!reportProgress(0, count, written, m_caption))
                        break;
                }
                m_rowTable = nullptr;
                // Where the cursor walk ends: on the last row, at the end.
                table.last();
            }
        } else {
            std::size_t nextSelected = 0;
            // Example with selection {1, 3}: index 0 is skipped with next(), 1 is written, 2 is
            // skipped, and 3 is written; the next pass breaks because all selected rows are used.
            for (int index = 0; !table.eof(); ++index) {
                if (m_rowSelection) {
                    // Only the selected rows, which are ascending.
                    if (nextSelected == selected.size())
                        break;
                    if (selected[nextSelected] != index) {
                        table.next();
                        continue;
                    }
                    ++nextSelected;
                }
                writeRow();
                table.next();
                ++written;
                if (!reportProgress(0, count, written, m_caption))
                    table.last();
            }
        }
        // The feed path has already made its final report with its own written count.
        if (!m_rowFeed) {
            writeFooter();
            reportProgress(0, count, count, m_caption);
        }
    } catch (...) {
        m_rowTable = nullptr;
        error = std::current_exception();
    }

    try {
        // A restore is tried only for a bookmark that is still valid. A failure goes through
        // handleExportError(), and if that rethrows, the result is raised only when the walk
        // itself succeeded.
        if (table.bookmarkValid(bookmark))
            table.gotoBookmark(bookmark);
    } catch (...) {
        try {
            handleExportError();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    table.freeBookmark(bookmark);
    controls.enable();
    if (error)
        std::rethrow_exception(error);
}

void TCustomDBGridExport::walkFeedRows(TDataSet& table, const std::function<void()>& writeRow,
                                       std::uint32_t& written) {
    const std::uint64_t expected = m_rowFeed->expectedRows();
    const auto* csvTable = dynamic_cast<const TCustomCsvDataSet*>(&table);
    // Decided once, before the first batch; every batch is then read the same way.
    const TCustomCsvDataSet* byIndex =
        csvTable && canReadByRowIndex(*csvTable) ? csvTable : nullptr;
    for (;;) {
        try {
            if (!m_rowFeed->nextRows())
                return;
        } catch (...) {
            m_rowFeedFailed = true;
            throw;
        }
        // Each batch is walked from its first row, and rowCount is read again for each batch.
        table.first();
        const int rows = byIndex ? byIndex->rowCount() : 0;
        for (int i = 0; byIndex ? i < rows : !table.eof(); ++i) {
            if (byIndex) {
                m_rowTable = byIndex;
                m_row = i;
            }
            writeRow();
            m_rowTable = nullptr;
            if (!byIndex)
                table.next();
            ++written;
            // The maximum grows with the written count once the feed passes its estimate: with 100
            // expected, 150 written reports 150 of 150.
            const auto max = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::max<std::uint64_t>(expected, written), UINT32_MAX));
            // A false answer ends the whole feed walk, not only this batch.
            if (!reportProgress(0, max, written, m_caption))
                return;
        }
    }
}

bool TCustomDBGridExport::readCellText(const TRecordColumn& entry, std::string& text) const {
    const TField& field = *entry.field;
    if (m_rowTable) {
        std::optional<FieldValue> value = m_rowTable->fieldValueAt(m_row, field);
        // A null value clears text and returns false, so callers leave the cell empty.
        if (!value) {
            text.clear();
            return false;
        }
        // The index path formats the stored value with the locale's decimal separator; the cursor
        // path uses the field's asString().
        plainFieldText(field, std::move(*value), formatSettings().decimalSeparator, text);
        return true;
    }
    if (field.isNull()) {
        text.clear();
        return false;
    }
    text = field.asString();
    return true;
}

std::optional<FieldValue> TCustomDBGridExport::readCellValue(const TRecordColumn& entry) const {
    const TField& field = *entry.field;
    // The index path returns the stored value as it is.
    if (m_rowTable)
        return m_rowTable->fieldValueAt(m_row, field);
    if (field.isNull())
        return std::nullopt;
    // Integer kinds become integers, float and currency become floats, and booleans stay booleans;
    // any other type is passed as its string.
    switch (field.dataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
        return FieldValue(field.asInteger());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return FieldValue(field.asFloat());
    case TFieldType::ftBoolean:
        return FieldValue(field.asBoolean());
    default:
        return FieldValue(field.asString());
    }
}
