// The working file: resolving its name, reading it when the table opens,
// assigning cell positions from the header row, and writing it back.
//
// Format (lines as working_file.h reads and writes them):
//   line 0          the header when hasHeaderRow(): the column names separated
//                   by separator(), or the definition string with
//                   extendedHeaderInfo(); not a row
//   other lines     one row each, in the CSV syntax of csv_line.h, at most
//                   2046 characters ("CSV string is too long: %s..." beyond)
//   ">>EnquoteBackslash"
//                   right after the header (first when there is none): the
//                   rows' quoted cells use backslash escapes, and the table
//                   opens with enquoteBackslash() on. Written by a save while
//                   the table is in that mode, since such rows read back
//                   only in it (the value a\b, stored as "a\\b", would read
//                   as a\\b in the normal mode). A file without the line
//                   loads in the mode the table is set to, as files of
//                   older versions always did.
//   ">>" lines      special lines: handed to OnSpecialData with their 0-based
//                   index in the file (header included); not rows, and not
//                   written back
//   empty lines     skipped
//   a zero byte     ends the text (working_file.h); the line it stands in is
//                   still measured to its line end, so that a long line cut
//                   by it fails as too long instead of loading shortened (a
//                   save would then drop the rest of the file)
// Rows keep file order. A save writes the header (when hasHeaderRow()) and
// every row's line; it goes through a temporary file that replaces the old
// file only when complete, so a failed save leaves the old file and the rows
// as they were.

#include "table/csv_data_set.h"
#include "table/working_file.h"
#include "table/working_file_backup.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxFileLineLength = 2046;
constexpr std::size_t kTooLongShownCharacters = 40;
constexpr int kMinBackupCount = 10;
constexpr std::string_view kBackslashModeLine = ">>EnquoteBackslash";

[[noreturn]] void throwTooLong(std::string_view text) {
    throw ECsvDataSetError(
        "CSV string is too long: " + std::string(text.substr(0, kTooLongShownCharacters)) + "...");
}
} // namespace

std::string TCustomCsvDataSet::getFileName() const {
    if (m_fileName.empty())
        throw EAssertionFailed("TCustomCsvDataSet.GetFileName - TableName property is not set");
    if (m_fileName.size() > 2 && m_fileName[0] == '.' && m_fileName[1] == '/') {
        std::string path = m_startDirectory;
        if (path.empty() || path.back() != '/')
            path.push_back('/');
        return path + m_fileName;
    }
    std::error_code error;
    const fs::path full = fs::absolute(m_fileName, error);
    return error ? m_fileName : full.lexically_normal().string();
}

bool TCustomCsvDataSet::readFirstLine(std::string& line) const {
    if (m_openFirstLine) {
        line = *m_openFirstLine;
        return true;
    }
    if (m_fileName.empty())
        return false;
    const std::string path = getFileName();
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    WorkingFileReader reader(path, 4096);
    std::string_view first;
    if (!reader.nextLine(first))
        return false;
    line.assign(first);
    return true;
}

void TCustomCsvDataSet::internalOpen() {
    m_resolvedFileName = getFileName();
    m_changed = false;
    bool bound = false;
    try {
        // The file is read in one pass: its first line may be needed to build
        // the columns, the other lines become rows.
        std::optional<WorkingFileReader> reader;
        std::string firstLine;
        bool haveFirstLine = false;
        std::error_code error;
        if (m_loadsFromFile && fs::exists(m_resolvedFileName, error)) {
            reader.emplace(m_resolvedFileName);
            std::string_view line;
            haveFirstLine = reader->nextLine(line);
            firstLine.assign(line);
        }
        m_openFirstLine = haveFirstLine ? &firstLine : nullptr;
        internalInitFieldDefs();
        m_openFirstLine = nullptr;
        createAndBindFields();
        bound = true;
        m_emptyRowText.assign(m_columns.empty() ? 0 : m_columns.size() - 1, m_separator);
        m_currentRow = kBeforeFirst;
        if (reader)
            loadWorkingFile(firstLine, haveFirstLine, *reader);
        if (!m_rows.empty())
            noteRows(RowsChange::Kind::Inserted, 0, rowCount() - 1);
        m_cursorOpen = true;
    } catch (...) {
        m_openFirstLine = nullptr;
        dropRows();
        m_resolvedFileName.clear();
        if (bound)
            unbindFields();
        throw;
    }
}

void TCustomCsvDataSet::loadWorkingFile(const std::string& firstLine, bool haveFirstLine,
                                        WorkingFileReader& reader) {
    std::string_view line = firstLine;
    bool haveLine = haveFirstLine;
    int index = 0;
    if (m_hasHeaderRow && haveLine) {
        m_headerRow = m_extendedHeaderInfo ? columnNamesLine() : firstLine;
        if (!m_headerRow.empty())
            processCsvHeaderRow();
        haveLine = reader.nextLine(line);
        index = 1;
    }
    if (haveLine && line == kBackslashModeLine) {
        m_enquoteBackslash = true;
        haveLine = reader.nextLine(line);
        ++index;
    }

    // Columns that the header lacked get an empty cell behind every line.
    const std::string added(static_cast<std::size_t>(m_addedHeaderColumns), m_separator);
    std::string padded;
    int loadPosition = 0;
    for (; haveLine; haveLine = reader.nextLine(line), ++index) {
        if (line.size() >= 2 && line[0] == '>' && line[1] == '>') {
            if (m_onSpecialData)
                m_onSpecialData(*this, index, std::string(line));
            continue;
        }
        const int position = loadPosition++;
        if (line.empty())
            continue;
        std::string_view text = line;
        if (!added.empty()) {
            padded.assign(line).append(added);
            text = padded;
        }
        if (text.size() > kMaxFileLineLength)
            throwTooLong(text);
        m_rows.push_back(
            CsvRow::fromLine(text, m_separator, m_enquoteBackslash, true, &m_rowArena, position));
    }
    // The line a zero byte cut (the last one read, or one that began with
    // it and gave no line) is refused when it was too long as a whole.
    if (reader.zeroCutLineLength() + added.size() > kMaxFileLineLength)
        throwTooLong(reader.zeroCutLineStart());
}

void TCustomCsvDataSet::processCsvHeaderRow() {
    if (!m_validateHeaderRow) {
        for (std::size_t k = 0; k < m_columns.size(); ++k)
            m_columns[k].position = static_cast<std::int32_t>(k);
        return;
    }
    m_addedHeaderColumns = 0;
    for (CsvColumn& column : m_columns)
        column.position = -1;

    const CsvRow header = CsvRow::fromLine(m_headerRow, m_separator, false, false);
    for (int k = 0; k < header.cellCount(); ++k) {
        const std::string_view name = header.getCell(k);
        if (name.empty())
            raise("Error processing first line of CSV file");
        const CsvColumn* column = findColumn(name);
        if (!column)
            raise("ProcessCsvHeaderRow: Field " + std::string(name) +
                  " found in file, but not in field definitions");
        m_columns[static_cast<std::size_t>(column - m_columns.data())].position = k;
    }
    int next = header.cellCount();
    for (CsvColumn& column : m_columns) {
        if (column.position >= 0)
            continue;
        if (!m_hasHeaderRow)
            raise("Field " + column.name + " not found in the data file");
        column.position = next++;
        m_headerRow.push_back(m_separator);
        m_headerRow += column.name;
        ++m_addedHeaderColumns;
    }
}

void TCustomCsvDataSet::saveIfChanged() {
    if (m_fileName.empty())
        throw ECsvDataSetError("TableName not specified");
    // A closed table holds no rows: there is nothing to write.
    if (!m_changed || !m_savesChanges || !m_cursorOpen)
        return;
    if (m_autoBackupCount > 0) {
        if (m_autoBackupCount < kMinBackupCount)
            m_autoBackupCount = kMinBackupCount;
        makeBackup(m_resolvedFileName, m_autoBackupCount);
    }
    saveRowsToFile(m_resolvedFileName);
    m_changed = false;
}

void TCustomCsvDataSet::saveRowsToFile(const std::string& path) {
    WorkingFileWriter writer(path);
    if (m_hasHeaderRow) {
        // The header names the cells in the order the rows hold them.
        if (m_extendedHeaderInfo)
            writer.writeLine(m_csvFieldDef);
        else if (m_validateHeaderRow && !m_headerRow.empty())
            writer.writeLine(m_headerRow);
        else
            writer.writeLine(columnNamesLine());
    }
    if (m_enquoteBackslash)
        writer.writeLine(kBackslashModeLine);
    // After a sort the rows' blocks lie scattered: fetching the blocks of
    // the rows a little ahead overlaps their cache misses.
    constexpr std::size_t kPrefetchDistance = 16;
    constexpr std::size_t kProgressRows = 65536;
    const std::size_t count = m_rows.size();
    const auto total = static_cast<std::int64_t>(count);
    if (m_onSaveProgress)
        m_onSaveProgress(0, total);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kPrefetchDistance < count)
            m_rows[i + kPrefetchDistance].prefetch();
        writer.writeLine(m_rows[i].lineText());
        if (m_onSaveProgress && (i + 1) % kProgressRows == 0)
            m_onSaveProgress(static_cast<std::int64_t>(i + 1), total);
    }
    writer.commit();
    if (m_onSaveProgress)
        m_onSaveProgress(total, total);
}

void TCustomCsvDataSet::internalClose() {
    // A failed save raises before anything is dropped: the rows stay.
    saveIfChanged();
    unbindFields();
    dropRows();
    m_cursorOpen = false;
    m_resolvedFileName.clear();
}

void TCustomCsvDataSet::dropRows() {
    if (!m_rows.empty())
        noteRows(RowsChange::Kind::Removed, 0, rowCount() - 1);
    // Each row is let go with its block fetched a little ahead (a row's
    // destructor reads its block, scattered after a sort); the moved-from
    // rows that clear() then destroys hold none.
    constexpr std::size_t kPrefetchDistance = 16;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (i + kPrefetchDistance < m_rows.size())
            m_rows[i + kPrefetchDistance].prefetch();
        const CsvRow dropped = std::move(m_rows[i]);
    }
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_rowArena.release();
    m_sortScratch.release();
    m_currentRow = kBeforeFirst;
}
