#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Writes `bytes` to the file (replacing it); throws when that fails.
void writeFile(const std::string& path, std::string_view bytes);
// The file's bytes; "" for a file that cannot be read.
std::string readFile(const std::string& path);
// The names in the folder (not below it), sorted.
std::vector<std::string> namesIn(const std::filesystem::path& dir);

} // namespace testsupport
