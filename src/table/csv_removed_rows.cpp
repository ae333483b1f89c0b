/*
 * Carries out moves, destruction and size reporting for a record of removed rows. A move hands the
 * aside file over and leaves the source's name empty, so only one record ever deletes that file.
 * The move assignment and the destructor both release the rows before the chunks that may hold
 * their lines.
 */
#include "table/csv_removed_rows.h"

#include <filesystem>
#include <utility>

// std::exchange leaves the source's aside name empty, so the moved-from record's destructor
// deletes no file.
CsvRemovedRows::CsvRemovedRows(CsvRemovedRows&& other) noexcept
    : m_chunks(std::move(other.m_chunks))
    , m_rows(std::move(other.m_rows))
    , m_indexes(std::move(other.m_indexes))
    , m_allRows(other.m_allRows)
    , m_changedBefore(other.m_changedBefore)
    , m_generationAfter(other.m_generationAfter)
    , m_workingFile(std::move(other.m_workingFile))
    , m_asideFile(std::exchange(other.m_asideFile, {})) {}

// The target's own aside file is deleted and its rows cleared before the chunks are replaced, the
// same rows-first order the destructor keeps.
CsvRemovedRows& CsvRemovedRows::operator=(CsvRemovedRows&& other) noexcept {
    if (this != &other) {
        dropAsideFile();
        m_rows.clear();
        m_chunks = std::move(other.m_chunks);
        m_rows = std::move(other.m_rows);
        m_indexes = std::move(other.m_indexes);
        m_allRows = other.m_allRows;
        m_changedBefore = other.m_changedBefore;
        m_generationAfter = other.m_generationAfter;
        m_workingFile = std::move(other.m_workingFile);
        m_asideFile = std::exchange(other.m_asideFile, {});
    }
    return *this;
}

CsvRemovedRows::~CsvRemovedRows() {
    dropAsideFile();
    // The rows before the chunks that may hold their lines.
    m_rows.clear();
}

// Capacities rather than sizes, so room reserved but unused is counted too.
std::size_t CsvRemovedRows::recordBytes() const {
    return m_rows.capacity() * sizeof(CsvRow) + m_indexes.capacity() * sizeof(int);
}

std::size_t CsvRemovedRows::storedBytes() const {
    std::size_t bytes = 0;
    for (const CsvRow& row : m_rows)
        bytes += row.heapBytes();
    return bytes;
}

// The error_code overload keeps a failed removal from throwing in this noexcept path; the name is
// cleared either way, so a failed remove is not tried again.
void CsvRemovedRows::dropAsideFile() noexcept {
    if (m_asideFile.empty())
        return;
    std::error_code error;
    std::filesystem::remove(m_asideFile, error);
    m_asideFile.clear();
}
