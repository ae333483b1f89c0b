/*
 * Opens the file a workbook is saved to for writing by descriptor, truncating any existing file,
 * and turns each system failure into a SpreadsheetError that carries the file name and the reason.
 * The constructor opens the file, writers use descriptor(), and commit() closes it; the destructor
 * closes only a descriptor that commit() has not already taken.
 */
#include "export/office/spreadsheet/spreadsheet_file.h"

#include "export/office/spreadsheet/spreadsheet_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SpreadsheetOutputFile::SpreadsheetOutputFile(std::string target)
    : m_target(std::move(target)) {
    // An empty name, or one ending in '/', names no file, so it fails as EINVAL before open is
    // tried.
    if (m_target.empty() || m_target.back() == '/')
        throw SpreadsheetError(FileError::createMessage(m_target, EINVAL), m_target,
                               FileError::reasonOf(EINVAL));
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // errno is saved at once, because building the message may change it.
        const int error = errno;
        throw SpreadsheetError(FileError::createMessage(m_target, error), m_target,
                               FileError::reasonOf(error));
    }
}

SpreadsheetOutputFile::~SpreadsheetOutputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpreadsheetOutputFile::commit() {
    if (m_fd < 0)
        fail("the file is closed", EBADF);
    const int fd = m_fd;
    // The descriptor is cleared before close, so even when close fails the destructor has nothing
    // left to close a second time.
    m_fd = -1;
    if (::close(fd) != 0)
        fail("cannot close the file", errno);
}

void SpreadsheetOutputFile::fail(const std::string&, int errorNumber) const {
    throw SpreadsheetError(FileError::writeMessage(m_target, errorNumber), m_target,
                           FileError::reasonOf(errorNumber));
}

void SpreadsheetOutputFile::fail(const std::string& what) const {
    throw SpreadsheetError(FileError::writeMessage(m_target, what), m_target, what);
}
