#include "word_document_file.h"

#include "word_document.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::string reason(int error) {
    return std::generic_category().message(error);
}

std::string fileError(const char* what, const std::string& target, int error) {
    return std::string(what) + " \"" + target + "\". " + reason(error);
}

// The permission bits of the committed file.
mode_t targetMode(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

constexpr std::size_t kStreamBuffer = 1 << 20;

} // namespace

WordSaveFile::WordSaveFile(std::string target)
    : m_target(std::move(target))
    , m_finalPath(m_target) {
    if (m_target.empty())
        throw WordDocumentError(fileError("Cannot create file", m_target, ENOENT));
    // A symbolic link stays a link: the file it points to is replaced.
    struct stat link;
    if (::lstat(m_target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(m_target.c_str(), nullptr)) {
            m_finalPath = resolved;
            std::free(resolved);
        }
    }
    const std::size_t slash = m_finalPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : m_finalPath.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? m_finalPath : m_finalPath.substr(slash + 1);
    if (name.empty())
        throw WordDocumentError(fileError("Cannot create file", m_target, EISDIR));
    struct stat st;
    if (::stat(m_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw WordDocumentError(fileError("Cannot create file", m_target, EISDIR));

    std::string pattern = (dir == "/" ? dir : dir + "/") + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    m_fd = ::mkstemp(buffer.data());
    if (m_fd < 0)
        throw WordDocumentError(fileError("Cannot create file", m_target, errno));
    m_tempPath.assign(buffer.data());
}

WordSaveFile::~WordSaveFile() {
    if (m_stream)
        std::fclose(m_stream);
    else if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

std::FILE* WordSaveFile::stream() {
    if (m_stream)
        return m_stream;
    if (m_fd < 0)
        throwWriteError(EBADF);
    m_stream = ::fdopen(m_fd, "wb");
    if (!m_stream)
        throwWriteError(errno);
    std::setvbuf(m_stream, nullptr, _IOFBF, kStreamBuffer);
    return m_stream;
}

void WordSaveFile::releaseFile() {
    if (m_stream) {
        const bool failed = std::fclose(m_stream) != 0;
        const int error = errno;
        m_stream = nullptr;
        m_fd = -1;
        if (failed)
            throwWriteError(error);
    } else if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void WordSaveFile::commit() {
    if (m_stream) {
        if (std::fflush(m_stream) != 0 || std::ferror(m_stream))
            throwWriteError(errno ? errno : EIO);
    }
    // The descriptor may have been released to another writer; sync the
    // file that is now at the temporary path.
    int fd = m_fd;
    bool ownFd = false;
    if (fd < 0) {
        fd = ::open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throwWriteError(errno);
        ownFd = true;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool chmodded = ::fchmod(fd, targetMode(m_finalPath)) == 0;
    const int chmodError = errno;
    if (ownFd)
        ::close(fd);
    if (!synced)
        throwWriteError(syncError);
    if (!chmodded)
        throwWriteError(chmodError);
    if (m_stream) {
        const bool failed = std::fclose(m_stream) != 0;
        const int error = errno;
        m_stream = nullptr;
        m_fd = -1;
        if (failed)
            throwWriteError(error);
    } else if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
        throw WordDocumentError(fileError("Cannot replace file", m_target, errno));
    m_committed = true;
}

void WordSaveFile::throwWriteError(int error) const {
    throw WordDocumentError(fileError("Cannot write file", m_target, error));
}
