/*
 * Owns the file a writer streams into. The constructor creates or truncates it with open and wraps
 * the descriptor in a fully buffered stdio stream; stream() hands that stream out; commit()
 * flushes and closes it. Every failure turns into WordDocumentError naming the file and the errno
 * reason. If commit is never called, the destructor closes the stream and reports nothing.
 */
#include "export/office/word_processing/word_document_file.h"

#include "export/office/word_processing/word_document.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kStreamBuffer = 1 << 20;

} // namespace

WordOutputFile::WordOutputFile(std::string target)
    : m_target(std::move(target)) {
    const int fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        throw WordDocumentError(FileError::createMessage(m_target, error), m_target,
                                FileError::reasonOf(error));
    }
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        const int error = errno;
        ::close(fd);
        throwWriteError(error);
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, kStreamBuffer);
}

WordOutputFile::~WordOutputFile() {
    if (m_stream)
        std::fclose(m_stream);
}

std::FILE* WordOutputFile::stream() {
    if (!m_stream)
        throwWriteError(EBADF);
    return m_stream;
}

void WordOutputFile::commit() {
    if (!m_stream)
        throwWriteError(EBADF);
    // errno is cleared so that only a failure from this flush sets it. When ferror is set with
    // errno still zero, EIO stands in as the reason.
    errno = 0;
    const bool failed = std::fflush(m_stream) != 0 || std::ferror(m_stream);
    const int error = errno ? errno : EIO;
    const bool closeFailed = std::fclose(m_stream) != 0;
    const int closeError = errno;
    // The stream is cleared before any throw, so the destructor does not close it again, and
    // stream() or commit() afterwards report EBADF.
    m_stream = nullptr;
    if (failed)
        throwWriteError(error);
    if (closeFailed)
        throwWriteError(closeError);
}

void WordOutputFile::throwWriteError(int error) const {
    throw WordDocumentError(FileError::writeMessage(m_target, error), m_target,
                            FileError::reasonOf(error));
}
