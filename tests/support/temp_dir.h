#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with
// everything in it by the destructor (also what a test left unreadable).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }
    // The full name of `name` inside the folder.
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Writes `bytes` to `name` inside the folder; returns its full name.
    std::string write(const std::string& name, std::string_view bytes) const;

private:
    fs::path m_path;
};

} // namespace testsupport
