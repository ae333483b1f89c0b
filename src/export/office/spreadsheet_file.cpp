#include "spreadsheet_file.h"

#include "spreadsheet_workbook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directory part of a path, with its trailing slash ("" for a bare name).
std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

SpreadsheetAtomicFile::SpreadsheetAtomicFile(std::string target)
    : m_target(std::move(target)) {
    if (m_target.empty() || m_target.back() == '/')
        fail("not a file name", EINVAL);
    struct stat existing {};
    bool hasTarget = ::stat(m_target.c_str(), &existing) == 0;
    if (hasTarget && S_ISDIR(existing.st_mode))
        fail("a directory has this name", EISDIR);

    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        m_tempPath = directoryOf(m_target) + "." + nameOf(m_target) + suffix;
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            break;
        if (errno != EEXIST)
            fail("cannot create a temporary file in its directory", errno);
    }
    if (m_fd < 0)
        fail("cannot create a temporary file in its directory", EEXIST);
    if (hasTarget)
        ::fchmod(m_fd, existing.st_mode & 07777);
}

SpreadsheetAtomicFile::~SpreadsheetAtomicFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

void SpreadsheetAtomicFile::closeDescriptor() {
    if (m_fd >= 0) {
        int result = ::close(m_fd);
        m_fd = -1;
        if (result != 0)
            fail("cannot close the temporary file", errno);
    }
}

void SpreadsheetAtomicFile::commit() {
    if (m_fd < 0) {
        m_fd = ::open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            fail("cannot reopen the temporary file", errno);
    }
    if (::fdatasync(m_fd) != 0)
        fail("cannot flush the temporary file", errno);
    closeDescriptor();
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        fail("cannot replace the file", errno);
    m_committed = true;
}

void SpreadsheetAtomicFile::fail(const std::string& what, int errorNumber) const {
    throw SpreadsheetError("Cannot write " + m_target + ": " + what + ": " +
                           std::strerror(errorNumber));
}

void SpreadsheetAtomicFile::fail(const std::string& what) const {
    throw SpreadsheetError("Cannot write " + m_target + ": " + what);
}
