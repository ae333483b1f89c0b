/*
 * Wraps SafeFileWriter for the word-processor writers and turns its SafeFileError into a
 * WordDocumentError that names the target and gives the errno text. A writer either streams
 * through stream(), a buffered FILE on a duplicated descriptor, or calls releaseFile() and writes
 * tempPath() itself. commit() closes the stream first, so buffered bytes reach the file before the
 * rename.
 */
#include "export/office/word_document_file.h"

#include "export/office/word_document.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace {

std::string fileError(const char* what, const std::string& target, int error) {
    return std::string(what) + " \"" + target + "\". " + std::generic_category().message(error);
}

// Open and Create both report as creating the file; Write keeps the default "Cannot write file".
[[noreturn]] void throwWordError(const SafeFileError& error) {
    const char* what = "Cannot write file";
    switch (error.stage()) {
    case SafeFileError::Stage::Open:
    case SafeFileError::Stage::Create:
        what = "Cannot create file";
        break;
    case SafeFileError::Stage::Replace:
        what = "Cannot replace file";
        break;
    case SafeFileError::Stage::Write:
        break;
    }
    throw WordDocumentError(fileError(what, error.target(), error.errorNumber()));
}

// The function-try-block turns a failed construction into a WordDocumentError inside
// WordSaveFile's member initialiser.
SafeFileWriter createFile(std::string target) try {
    return SafeFileWriter(std::move(target));
} catch (const SafeFileError& error) {
    throwWordError(error);
}

constexpr std::size_t kStreamBuffer = 1 << 20;

} // namespace

WordSaveFile::WordSaveFile(std::string target)
    : m_file(createFile(std::move(target))) {}

WordSaveFile::~WordSaveFile() {
    if (m_stream)
        std::fclose(m_stream);
}

std::FILE* WordSaveFile::stream() {
    if (m_stream)
        return m_stream;
    if (m_file.descriptor() < 0)
        throwWriteError(EBADF);
    // The stream gets its own duplicate, so fclose() closes only the copy and SafeFileWriter keeps
    // its descriptor.
    const int fd = ::dup(m_file.descriptor());
    if (fd < 0)
        throwWriteError(errno);
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        const int error = errno;
        ::close(fd);
        throwWriteError(error);
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, kStreamBuffer);
    return m_stream;
}

void WordSaveFile::closeStream() {
    if (!m_stream)
        return;
    // errno is cleared so that a failure which sets none falls back to EIO. The stream is
    // forgotten before any throw, so the destructor never closes it twice.
    errno = 0;
    const bool failed = std::fflush(m_stream) != 0 || std::ferror(m_stream);
    const int error = errno ? errno : EIO;
    const bool closeFailed = std::fclose(m_stream) != 0;
    const int closeError = errno;
    m_stream = nullptr;
    if (failed)
        throwWriteError(error);
    if (closeFailed)
        throwWriteError(closeError);
}

void WordSaveFile::releaseFile() {
    closeStream();
    try {
        m_file.releaseDescriptor();
    } catch (const SafeFileError& error) {
        throwWordError(error);
    }
}

void WordSaveFile::commit() {
    closeStream();
    try {
        m_file.commit();
    } catch (const SafeFileError& error) {
        throwWordError(error);
    }
}

void WordSaveFile::throwWriteError(int error) const {
    throw WordDocumentError(fileError("Cannot write file", target(), error));
}
