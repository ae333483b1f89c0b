/*
 * Keeps the first error of the target file instead of raising it: a failed creation or write turns
 * every later write into a no-op, and commit() raises that error instead of renaming.
 */
#include "export/export_file.h"

ExportFile::ExportFile(const std::string& fileName, FileSink::Placement placement) {
    try {
        m_writer = std::make_unique<FileSink>(fileName, placement);
    } catch (...) {
        m_error = std::current_exception();
    }
}

// The writer's destructor removes an uncommitted temporary file.
ExportFile::~ExportFile() = default;

void ExportFile::write(const char* data, std::size_t size) {
    if (m_error)
        return;
    try {
        m_writer->write(data, size);
    } catch (...) {
        m_error = std::current_exception();
        m_writer.reset();
    }
}

void ExportFile::commit() {
    if (m_error)
        std::rethrow_exception(m_error);
    m_writer->commit();
}
