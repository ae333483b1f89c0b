#include "session/staged_target.h"

#include "session/staging_cleanup.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "dir/" of a path, or "" for a name without a directory.
std::string directoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The directory of a path as open() takes it: "" for the current one, "/"
// for the root.
std::string directoryOf(const std::string& path) {
    std::string directory = directoryPrefix(path);
    if (directory.size() > 1)
        directory.pop_back();
    return directory;
}

// The extension of the path's last component, dot included, or "".
std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start)
        return {};
    return path.substr(dot);
}

} // namespace

void StagedTarget::resolveLinks() {
    struct stat info {};
    if (::lstat(m_target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return;
    if (::stat(m_target.c_str(), &info) == 0) {
        // A device, FIFO or socket reached through a link (/dev/stdout) is
        // opened through the link; a file or folder by its real name.
        char resolved[PATH_MAX];
        if ((S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) &&
            ::realpath(m_target.c_str(), resolved) != nullptr)
            m_physicalTarget = resolved;
        return;
    }
    // The link names a file that does not exist (yet): follow the chain by
    // hand to the name it ends at, which the export creates.
    std::string path = m_target;
    for (int hop = 0; hop < 40; ++hop) {
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            break;
        link.resize(static_cast<std::size_t>(length));
        path = link.starts_with('/') ? link : directoryPrefix(path) + link;
    }
    m_physicalTarget = path;
}

StagedTarget::StagedTarget(std::string target, Output output, const std::string& writeExtension)
    : m_target(std::move(target))
    , m_physicalTarget(m_target)
    , m_syncAlways(output == Output::WholeFile) {
    const auto refuse = [this](const std::string& reason) { refuseWith(reason); };
    resolveLinks();
    struct stat info {};
    if (::lstat(m_physicalTarget.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        ::stat(m_physicalTarget.c_str(), &info) != 0) {
        // A loop of links: no file to name but the target.
        const int error = errno;
        m_physicalTarget = m_target;
        refuse(std::strerror(error));
    }
    if (::stat(m_physicalTarget.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            refuse(std::strerror(EISDIR));
        if (!S_ISREG(info.st_mode)) {
            // Writing a device or a pipe in place is what the user asked
            // for; replacing it by a regular file never is.
            if (output == Output::WholeFile)
                refuse("not a regular file, and this format can only be saved as one");
            m_writeName = m_physicalTarget;
            return;
        }
        // A write-protected file is refused as the window's export refuses it.
        if (::access(m_physicalTarget.c_str(), W_OK) != 0)
            refuse(std::strerror(errno));
        m_targetExists = true;
        m_targetMode = info.st_mode & 07777;
        m_targetOwner = info.st_uid;
        m_targetGroup = info.st_gid;
    } else if (errno != ENOENT) {
        refuse(std::strerror(errno));
    }

    // The directory must take the stand-in: found now, before any work.
    const std::string directory = directoryOf(m_physicalTarget);
    const std::string directoryPath = directory.empty() ? "." : directory;
    if (::stat(directoryPath.c_str(), &info) != 0)
        refuse(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        refuse(std::strerror(ENOTDIR));
    if (::access(directoryPath.c_str(), W_OK | X_OK) != 0)
        refuse(std::strerror(errno));

    removeStaleStagedFiles(directory);
    m_cleanupSlot = registerStagingDirectory(directory);
    createStandIn(writeExtension.empty() ? extensionOf(m_physicalTarget) : writeExtension);
}

void StagedTarget::refuseWith(const std::string& reason) const {
    const std::string link =
        m_physicalTarget == m_target ? "" : " (a link to " + m_physicalTarget + ")";
    throw StagedTargetError(FileError::createMessage(m_target + link, reason), m_target, reason);
}

void StagedTarget::createStandIn(const std::string& extension) {
    const std::string prefix = directoryPrefix(m_physicalTarget) + stagedNamePrefix(::getpid());
    for (unsigned n = 0;; ++n) {
        m_writeName = prefix + std::to_string(n) + extension;
        m_fd = ::open(m_writeName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            break;
        if (errno == EEXIST)
            continue;
        const int error = errno;
        m_writeName.clear();
        m_finished = true;
        unregisterStagingDirectory(m_cleanupSlot);
        m_cleanupSlot = -1;
        refuseWith(std::strerror(error));
    }
    // Nobody else knows the name yet, so the lock is free.
    ::flock(m_fd, LOCK_EX);
}

StagedTarget::~StagedTarget() {
    if (!m_finished)
        discard();
    release();
    unregisterStagingDirectory(m_cleanupSlot);
}

void StagedTarget::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void StagedTarget::discard() {
    m_finished = true;
    if (isDirect())
        return;
    // Removed while still locked, so that no other export mistakes it for
    // a stale one in between.
    ::unlink(m_writeName.c_str());
    release();
}

// The stand-in becomes what the old file was to its readers: the old
// owner and group as far as the process may give them (else the group
// alone), then the old mode (after the owner, since a change of owner
// clears set-ID bits).
void StagedTarget::takeOverTheTarget() const {
    if (::fchown(m_fd, m_targetOwner, m_targetGroup) != 0)
        (void)::fchown(m_fd, static_cast<uid_t>(-1), m_targetGroup);
    ::fchmod(m_fd, m_targetMode);
}

// A file that replaces an existing one, and every whole document, is on the
// disk before the rename, so that a power loss leaves either the old file
// or the whole new one. A new streamed file is not waited for: a crash then
// loses at worst a file that did not exist before.
void StagedTarget::commit() {
    if (isDirect()) {
        m_finished = true;
        return;
    }
    const auto fail = [this](int error) {
        discard();
        throw StagedTargetError(FileError::writeMessage(m_target, error), m_target,
                                FileError::reasonOf(error));
    };
    if (m_fd < 0)
        fail(EBADF);
    // Every format writes at least its titles: an empty stand-in is a file
    // the exporter never wrote, not an export.
    struct stat info {};
    if (::fstat(m_fd, &info) == 0 && info.st_size == 0) {
        discard();
        throw StagedTargetError(FileError::writeMessage(m_target, "the export wrote nothing"),
                                m_target, "the export wrote nothing");
    }
    if (m_targetExists)
        takeOverTheTarget();
    if ((m_targetExists || m_syncAlways) && ::fsync(m_fd) != 0)
        fail(errno);
    if (::rename(m_writeName.c_str(), m_physicalTarget.c_str()) != 0)
        fail(errno);
    m_finished = true;
    release();
}
std::string StagedTarget::describe(std::string message) const {
    if (isDirect() || m_writeName.empty())
        return message;
    for (std::size_t at = message.find(m_writeName); at != std::string::npos;
         at = message.find(m_writeName, at + m_target.size()))
        message.replace(at, m_writeName.size(), m_target);
    return message;
}
