/*
 * A unique folder is created under the system temporary folder by mkdtemp. The destructor first
 * gives the owner full rights on the root and on each directory below it that is not a symlink,
 * then removes everything. It passes error_code throughout, so a failure never throws.
 */
#include "support/temp_dir.h"

#include "support/files.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "trelm-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, so pattern holds the real name
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // What a test made unreadable or unwritable is removed too.
    for (auto it = fs::recursive_directory_iterator(m_path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    // The root gets its rights back too, since the iteration may have failed before reaching
    // inside it.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
    const std::string path = file(name);
    writeFile(path, bytes);
    return path;
}

} // namespace testsupport
