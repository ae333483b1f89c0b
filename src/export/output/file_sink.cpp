/*
 * Writes to a target either directly through an open() descriptor or through a SafeFileWriter that
 * stages a temporary file. commit() then closes the descriptor or calls the writer's commit.
 * SafeFileError stages are mapped to the open, create or write messages of EOutputError. After a
 * failed write, the sink has neither a writer nor a descriptor, so a later write or commit fails
 * with EBADF.
 */
#include "export/output/file_sink.h"

#include "export/output/output_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Write and Replace both produce "Cannot write file"; the throw after the switch also covers any
// stage value not listed.
[[noreturn]] void throwOutputError(const SafeFileError& error) {
    switch (error.stage()) {
    case SafeFileError::Stage::Open:
        throw EOutputError::cannotOpen(error.target(), error.errorNumber());
    case SafeFileError::Stage::Create:
        throw EOutputError::cannotCreate(error.target(), error.errorNumber());
    case SafeFileError::Stage::Write:
    case SafeFileError::Stage::Replace:
        break;
    }
    throw EOutputError::cannotWrite(error.target(), error.errorNumber());
}

SafeFileOptions stagedOptions() {
    SafeFileOptions options;
    options.refuseReadOnlyTarget = true;
    options.writeDevicesInPlace = true;
    options.syncBeforeRename = false;
    return options;
}

} // namespace

FileSink::FileSink(std::string fileName, Placement placement)
    : m_fileName(std::move(fileName)) {
    if (placement == Placement::Staged) {
        try {
            m_staged = std::make_unique<SafeFileWriter>(m_fileName, stagedOptions());
        } catch (const SafeFileError& error) {
            throwOutputError(error);
        }
        return;
    }
    struct stat info {};
    // The stat result chooses the message: a failed open reports "open" for an existing file and
    // "create" otherwise; a directory is refused with EISDIR before open is tried.
    const bool exists = ::stat(m_fileName.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        throw EOutputError::cannotOpen(m_fileName, EISDIR);
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
    // waiting for one; writes block again afterwards.
    m_fd = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (m_fd < 0)
        throw exists ? EOutputError::cannotOpen(m_fileName, errno)
                     : EOutputError::cannotCreate(m_fileName, errno);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

FileSink::~FileSink() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileSink::fail(int errorNumber) {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    throw EOutputError::cannotWrite(m_fileName, errorNumber);
}

void FileSink::write(const char* data, std::size_t size) {
    if (m_staged) {
        try {
            m_staged->write(data, size);
        } catch (const SafeFileError& error) {
            // Dropping the writer sends later calls down the in-place path, where m_fd is -1 and
            // they fail with EBADF.
            m_staged.reset();
            throwOutputError(error);
        }
        return;
    }
    if (m_fd < 0)
        fail(EBADF);
    // Loops because write() may store fewer bytes than requested; a call interrupted by EINTR is
    // retried.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void FileSink::commit() {
    if (m_staged) {
        try {
            m_staged->commit();
        } catch (const SafeFileError& error) {
            throwOutputError(error);
        }
        return;
    }
    if (m_fd < 0)
        fail(EBADF);
    const int fd = m_fd;
    // m_fd is cleared before close, so the destructor does not close the descriptor again when
    // close fails.
    m_fd = -1;
    if (::close(fd) != 0)
        throw EOutputError::cannotWrite(m_fileName, errno);
}
