/*
 * Gives tests a unique temporary directory, removed with all its contents when TempDir is
 * destroyed, and reads and writes files in binary mode so bytes such as CR LF pass unchanged.
 */
#include "xml_test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xmltest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trelm-xml-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern buffer must be writable; on failure the
    // constructor throws and no path is kept.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload lets cleanup failures pass silently, so the destructor cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string readFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& fileName, std::string_view content) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

} // namespace xmltest
