/*
 * Redirects descriptor 2 into an in-memory file for as long as a StderrCapture lives, then reads
 * back what was written and puts the original descriptor back. A process-wide mutex is held from
 * construction to destruction, so captures run one at a time. When setup fails, both descriptors
 * are left at -1, which turns restore() and finish() into no-ops. librarySystemError() then picks
 * the system reason out of the caught text.
 */
#include "export/office/stderr_capture.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::mutex& captureMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

StderrCapture::StderrCapture()
    : m_lock(captureMutex()) {
    // Flushing before the redirection sends output that is already buffered to the real standard
    // error instead of into the capture.
    std::fflush(stderr);
    m_captureDescriptor = ::memfd_create("trelm-stderr", MFD_CLOEXEC);
    if (m_captureDescriptor < 0)
        return;
    // The saved copy goes to the lowest free descriptor at 3 or above, so it cannot land on 0-2,
    // and it is closed on exec.
    m_savedDescriptor = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (m_savedDescriptor < 0 || ::dup2(m_captureDescriptor, STDERR_FILENO) < 0) {
        if (m_savedDescriptor >= 0)
            ::close(m_savedDescriptor);
        ::close(m_captureDescriptor);
        m_savedDescriptor = m_captureDescriptor = -1;
    }
}

StderrCapture::~StderrCapture() {
    restore();
}

void StderrCapture::restore() {
    if (m_savedDescriptor < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_savedDescriptor, STDERR_FILENO);
    ::close(m_savedDescriptor);
    ::close(m_captureDescriptor);
    m_savedDescriptor = m_captureDescriptor = -1;
}

std::string StderrCapture::finish() {
    if (m_savedDescriptor < 0)
        return {};
    std::fflush(stderr);
    std::string text(kMaxText, '\0');
    // pread from offset 0 reads the capture from its start whatever the file position is; bytes
    // beyond kMaxText are dropped.
    const ssize_t size = ::pread(m_captureDescriptor, text.data(), text.size(), 0);
    text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    restore();
    return text;
}

std::string librarySystemError(std::string_view caught) {
    constexpr std::string_view kMarker = "System error = ";
    const std::size_t marker = caught.rfind(kMarker);
    if (marker == std::string_view::npos)
        return {};
    std::string_view reason = caught.substr(marker + kMarker.size());
    reason = reason.substr(0, reason.find_first_of("\r\n"));
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.'))
        reason.remove_suffix(1);
    if (reason == "Success")
        return {};
    return std::string(reason);
}
