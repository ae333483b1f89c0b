#include "table/working_file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::size_t nameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string lockPathOf(const std::string& path) {
    const std::size_t start = nameStart(path);
    return path.substr(0, start) + "." + path.substr(start) + ".lock";
}

enum class LockResult {
    Held,  // the lock is ours; fd is set
    Taken, // another object or process holds it
    Failed // no lock file can be made here
};

// Opens and locks `lockPath` without waiting.
LockResult tryLock(const std::string& lockPath, int& fd) {
    for (;;) {
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return LockResult::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            fd = -1;
            if (error == EINTR)
                continue;
            return error == EWOULDBLOCK ? LockResult::Taken : LockResult::Failed;
        }
        // The holder before may have deleted the file between our open and
        // our lock: then the lock is on a file nobody else will find, and
        // the name is tried again.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::stat(lockPath.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
            return LockResult::Held;
        ::close(fd);
        fd = -1;
    }
}

} // namespace

std::string numberedWorkingFile(const std::string& path, int number) {
    if (number <= 1)
        return path;
    const std::size_t start = nameStart(path);
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start)
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

WorkingFileLock WorkingFileLock::acquire(const std::string& path) {
    WorkingFileLock lock;
    lock.m_requestedPath = path;
    lock.m_path = path;
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string candidate = numberedWorkingFile(path, number);
        const std::string lockPath = lockPathOf(candidate);
        int fd = -1;
        const LockResult result = tryLock(lockPath, fd);
        if (result == LockResult::Held) {
            lock.m_path = candidate;
            lock.m_lockPath = lockPath;
            lock.m_number = number;
            lock.m_fd = fd;
            return lock;
        }
        if (result == LockResult::Failed)
            break;
    }
    // No lock to be had: the name as given, unlocked.
    return lock;
}

WorkingFileLock::WorkingFileLock(WorkingFileLock&& other) noexcept
    : m_requestedPath(std::move(other.m_requestedPath))
    , m_path(std::move(other.m_path))
    , m_lockPath(std::move(other.m_lockPath))
    , m_number(other.m_number)
    , m_fd(std::exchange(other.m_fd, -1)) {}

WorkingFileLock& WorkingFileLock::operator=(WorkingFileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_requestedPath = std::move(other.m_requestedPath);
        m_path = std::move(other.m_path);
        m_lockPath = std::move(other.m_lockPath);
        m_number = other.m_number;
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

WorkingFileLock::~WorkingFileLock() {
    release();
}

void WorkingFileLock::release() noexcept {
    if (m_fd < 0)
        return;
    // Deleted while still locked: whoever opened it meanwhile finds on
    // locking that the name leads elsewhere (see tryLock).
    ::unlink(m_lockPath.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}
