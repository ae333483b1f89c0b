#include "session/staged_target.h"

#include "session/staging_cleanup.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

bool pathInUse(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

StagedTarget::StagedTarget(std::string target, Output output, const std::string& writeExtension)
    : m_target(std::move(target))
    , m_physicalTarget(m_target) {
    const auto refuse = [this](const std::string& reason) {
        throw StagedTargetError("cannot write " + m_target + ": " + reason);
    };
    struct stat info {};
    if (::lstat(m_target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(m_target.c_str(), resolved) != nullptr)
            m_physicalTarget = resolved;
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
    const std::string prefix = directoryPrefix(m_physicalTarget) + stagedNamePrefix(::getpid());
    const std::string extension =
        writeExtension.empty() ? extensionOf(m_physicalTarget) : writeExtension;
    for (unsigned n = 0;; ++n) {
        m_writeName = prefix + std::to_string(n) + extension;
        if (!pathInUse(m_writeName))
            break;
    }
    m_cleanupSlot = registerStagingDirectory(directory);
}

StagedTarget::~StagedTarget() {
    if (!m_finished)
        discard();
    unregisterStagingDirectory(m_cleanupSlot);
}

void StagedTarget::discard() {
    m_finished = true;
    if (isDirect())
        return;
    ::unlink(m_writeName.c_str());
    const std::size_t slash = m_writeName.rfind('/');
    const std::string name =
        slash == std::string::npos ? m_writeName : m_writeName.substr(slash + 1);
    removeFilesBeginningWith(directoryOf(m_writeName), "." + name + ".");
}

// The stand-in becomes what the old file was to its readers: the old
// owner and group as far as the process may give them (else the group
// alone), then the old mode (after the owner, since a change of owner
// clears set-ID bits), and it is on the disk before the rename, so that a
// power loss leaves either the old file or the whole new one.
void StagedTarget::takeOverTheTarget() const {
    if (::chown(m_writeName.c_str(), m_targetOwner, m_targetGroup) != 0)
        (void)::chown(m_writeName.c_str(), static_cast<uid_t>(-1), m_targetGroup);
    ::chmod(m_writeName.c_str(), m_targetMode);
    const int fd = ::open(m_writeName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void StagedTarget::commit() {
    if (isDirect()) {
        m_finished = true;
        return;
    }
    if (m_targetExists)
        takeOverTheTarget();
    if (::rename(m_writeName.c_str(), m_physicalTarget.c_str()) != 0) {
        const int error = errno;
        discard();
        throw StagedTargetError("cannot write " + m_target + ": " + std::strerror(error));
    }
    m_finished = true;
}

std::string StagedTarget::describe(std::string message) const {
    if (isDirect() || m_writeName.empty())
        return message;
    for (std::size_t at = message.find(m_writeName); at != std::string::npos;
         at = message.find(m_writeName, at + m_target.size()))
        message.replace(at, m_writeName.size(), m_target);
    return message;
}
