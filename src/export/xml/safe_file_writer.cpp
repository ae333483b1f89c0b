/*
 * Stages output in a hidden temporary file beside the target and renames it over the target on
 * commit, or writes straight into an existing target that is not a regular file, such as a FIFO or
 * a device. The constructor resolves a symbolic link, checks the target, and opens either the
 * target itself or a file made by mkostemp. write() loops until every byte is taken, and commit()
 * closes the descriptor and then renames. fail() and discard() share the cleanup: they close the
 * descriptor and unlink any temporary file, so an uncommitted writer leaves no temporary file
 * behind.
 */
#include "export/xml/safe_file_writer.h"

#include "export/xml/simple_xml_error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Examples: "a/b.xml" gives "a", "/b.xml" gives "/", and "b.xml" gives ".", so the temporary
// pattern always starts with a directory.
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
    // umask() can only be read by setting it; the program writes files from
    // one thread, so the brief change is not seen by anyone.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

SafeFileWriter::SafeFileWriter(std::string fileName)
    : m_fileName(std::move(fileName))
    , m_targetPath(m_fileName) {
    if (m_fileName.empty())
        throw ESimpleXMLError("Cannot create file " + m_fileName);

    struct stat linkInfo {};
    // lstat looks at the link itself, not at the file it points to. When realpath fails, the link
    // path is kept, and the rename would then replace the link.
    if (::lstat(m_fileName.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(m_fileName.c_str(), resolved) != nullptr)
            m_targetPath = resolved;
    }

    struct stat targetInfo {};
    // exists decides below whether the temporary file copies the old file's mode or takes the
    // umask default.
    bool exists = ::stat(m_targetPath.c_str(), &targetInfo) == 0;
    if (exists) {
        // A missing target skips these checks. A directory or an unwritable file is refused before
        // any temporary file is created.
        if (S_ISDIR(targetInfo.st_mode) || ::access(m_targetPath.c_str(), W_OK) != 0)
            throw ESimpleXMLError("Cannot open file " + m_fileName);
        if (!S_ISREG(targetInfo.st_mode)) {
            // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO)
            // instead of waiting for one; writes block again afterwards.
            m_fd = ::open(m_targetPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
            if (m_fd < 0)
                throw ESimpleXMLError("Cannot open file " + m_fileName);
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
            return;
        }
    }

    std::string pattern =
        directoryOf(m_targetPath) + "/." + baseNameOf(m_targetPath) + ".tmp-XXXXXX";
    // mkostemp replaces the six X's, e.g. "dir/out.xml" becomes "dir/.out.xml.tmp-" plus six
    // characters, and creates the file with mode 0600, hence the fchmod below.
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw ESimpleXMLError("Cannot create file " + m_fileName);
    m_tempPath = pattern;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits. For
    // a new file with umask 022, the mode is 0666 & ~022 = 0644.
    mode_t mode = exists ? (targetInfo.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(m_fd, mode) != 0)
        fail();
}

SafeFileWriter::~SafeFileWriter() {
    if (!m_committed)
        discard();
}

void SafeFileWriter::write(const char* data, std::size_t size) {
    if (m_fd < 0)
        fail();
    while (size > 0) {
        // A partial write advances data and shrinks size. On EINTR the same bytes are tried again.
        ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void SafeFileWriter::commit() {
    if (m_fd < 0 || m_committed)
        fail();
    // The member is cleared before close, so a discard() called from fail() does not close the
    // descriptor a second time.
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail();
    // An empty temporary path means the target itself was opened, so there is nothing to rename.
    if (!m_tempPath.empty()) {
        if (::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
            fail();
        m_tempPath.clear();
    }
    // Once set, this stops the destructor from discarding.
    m_committed = true;
}

void SafeFileWriter::fail() {
    // Cleanup runs before the throw, so the temporary file is unlinked even when the caller never
    // destroys the writer.
    discard();
    throw ESimpleXMLError("Cannot create file " + m_fileName);
}

void SafeFileWriter::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}
