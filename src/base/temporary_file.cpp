#include "base/temporary_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string temporaryDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir) {
        struct stat info {};
        if (::stat(tmpdir, &info) == 0 && S_ISDIR(info.st_mode)) {
            std::string directory = tmpdir;
            while (directory.size() > 1 && directory.back() == '/')
                directory.pop_back();
            return directory;
        }
    }
    return "/tmp";
}

int openAnonymousFile(const std::string& directory) {
    const std::string dir = directory.empty() ? std::string(".") : directory;
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // ENOENT or ENOTDIR: no such directory; anything else may be a file
    // system without O_TMPFILE, where a named file is made and unlinked.
    if (errno == ENOENT || errno == ENOTDIR)
        return -1;
    std::string pattern = dir + (dir.back() == '/' ? "" : "/") + ".trelm-spool-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named < 0)
        return -1;
    ::unlink(pattern.c_str());
    return named;
}
