#include "base/safe_file_writer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string stageText(SafeFileError::Stage stage) {
    switch (stage) {
    case SafeFileError::Stage::Open:
        return "Cannot open file ";
    case SafeFileError::Stage::Create:
        return "Cannot create file ";
    case SafeFileError::Stage::Write:
        return "Cannot write file ";
    case SafeFileError::Stage::Replace:
        return "Cannot replace file ";
    }
    return "Cannot write file ";
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
    // umask() can only be read by setting it; files are written from one
    // thread, so the brief change is seen by nobody.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

SafeFileError::SafeFileError(Stage stage, std::string target, int errorNumber)
    : FileError(stageText(stage) + target + ": " + std::strerror(errorNumber), target,
                std::strerror(errorNumber))
    , m_stage(stage)
    , m_target(std::move(target))
    , m_errorNumber(errorNumber) {}

SafeFileWriter::SafeFileWriter(std::string target, SafeFileOptions options)
    : m_target(std::move(target))
    , m_finalPath(m_target)
    , m_bufferSize(options.bufferSize)
    , m_syncBeforeRename(options.syncBeforeRename) {
    using Stage = SafeFileError::Stage;
    if (m_target.empty())
        throw SafeFileError(Stage::Create, m_target, ENOENT);
    if (m_target.back() == '/')
        throw SafeFileError(Stage::Open, m_target, EISDIR);

    // A symbolic link stays a link: the file it points to is replaced.
    struct stat linkInfo {};
    if (::lstat(m_target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(m_target.c_str(), resolved) != nullptr)
            m_finalPath = resolved;
    }

    struct stat info {};
    const bool exists = ::stat(m_finalPath.c_str(), &info) == 0;
    if (exists) {
        if (S_ISDIR(info.st_mode))
            throw SafeFileError(Stage::Open, m_target, EISDIR);
        if (options.refuseReadOnlyTarget && ::access(m_finalPath.c_str(), W_OK) != 0)
            throw SafeFileError(Stage::Open, m_target, errno);
        if (!S_ISREG(info.st_mode) && options.writeDevicesInPlace) {
            // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO)
            // instead of waiting for one; writes block again afterwards.
            m_fd = ::open(m_finalPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
            if (m_fd < 0)
                throw SafeFileError(Stage::Open, m_target, errno);
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
            return;
        }
    }
    m_replacesFile = exists && S_ISREG(info.st_mode);
    m_mode = m_replacesFile ? (info.st_mode & 07777) : newFileMode();
    if (m_replacesFile) {
        m_owner = info.st_uid;
        m_group = info.st_gid;
    }

    const std::string directory = directoryOf(m_finalPath);
    if (options.createDirectories) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error || !std::filesystem::is_directory(directory, error))
            throw SafeFileError(Stage::Create, m_target, error ? error.value() : ENOTDIR);
    }

    std::string pattern =
        (directory == "/" ? directory : directory + "/") + "." + nameOf(m_finalPath) + ".XXXXXX";
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw SafeFileError(Stage::Create, m_target, errno);
    m_tempPath = pattern;
    if (::fchmod(m_fd, m_mode) != 0)
        fail(Stage::Create, errno);
}

SafeFileWriter::~SafeFileWriter() {
    if (!m_committed)
        discard();
}

void SafeFileWriter::write(const char* data, std::size_t size) {
    if (m_fd < 0)
        fail(SafeFileError::Stage::Write, EBADF);
    if (m_bufferSize == 0) {
        writeThrough(data, size);
        return;
    }
    if (m_buffer.size() + size > m_bufferSize) {
        flush();
        if (size > m_bufferSize) {
            writeThrough(data, size);
            return;
        }
    }
    if (m_buffer.capacity() < m_bufferSize)
        m_buffer.reserve(m_bufferSize);
    m_buffer.append(data, size);
}

void SafeFileWriter::writeThrough(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(SafeFileError::Stage::Write, errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void SafeFileWriter::flush() {
    if (m_buffer.empty())
        return;
    writeThrough(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void SafeFileWriter::releaseDescriptor() {
    if (m_fd < 0)
        return;
    flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(SafeFileError::Stage::Write, errno);
}

void SafeFileWriter::commit() {
    using Stage = SafeFileError::Stage;
    if (m_committed)
        throw SafeFileError(Stage::Write, m_target, EBADF);
    if (m_tempPath.empty()) {
        // Writing a device or pipe in place: nothing to rename.
        if (m_fd < 0)
            fail(Stage::Write, EBADF);
        releaseDescriptor();
        m_committed = true;
        return;
    }
    if (m_fd >= 0) {
        flush();
    } else {
        // Released to another writer, which may have replaced the file at
        // the temporary path: sync and chmod the file that is there now.
        m_fd = ::open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            fail(Stage::Write, errno);
    }
    if (syncsBeforeRename() && ::fsync(m_fd) != 0)
        fail(Stage::Write, errno);
    if (m_replacesFile)
        keepOwner();
    // After the owner: a change of owner clears the set-user-ID and
    // set-group-ID bits.
    if (::fchmod(m_fd, m_mode) != 0)
        fail(Stage::Write, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(Stage::Write, errno);
    if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
        fail(Stage::Replace, errno);
    m_tempPath.clear();
    m_committed = true;
}

// Gives the new file the replaced file's owner and group, as far as the
// process may: without the right to give the owner, the group alone is
// tried (a group the user belongs to); without that either, the file stays
// the process's own, as any new file would.
void SafeFileWriter::keepOwner() noexcept {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return;
    if (info.st_uid == m_owner && info.st_gid == m_group)
        return;
    if (::fchown(m_fd, m_owner, m_group) == 0)
        return;
    if (info.st_gid != m_group)
        ::fchown(m_fd, static_cast<uid_t>(-1), m_group);
}

void SafeFileWriter::fail(SafeFileError::Stage stage, int errorNumber) {
    discard();
    throw SafeFileError(stage, m_target, errorNumber);
}

void SafeFileWriter::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}
