/*
 * Supplies the fuzz entries' shared helpers: an escaped rendering of bytes for failure messages,
 * and file access inside one scratch directory. The directory is a function-local static, so
 * mkdtemp creates it on the first call to scratchDirectory or writeScratchFile, and it is removed
 * recursively when statics are destroyed at exit. The file helpers throw std::runtime_error on
 * failure.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fuzz {

std::string shown(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped as well, so an input backslash followed by x41 cannot be
        // mistaken for an escaped byte.
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    // For example, 100 bytes with limit 80 render 80 bytes followed by ...(100 bytes).
    if (text.size() > limit)
        out += "...(" + std::to_string(text.size()) + " bytes)";
    return out;
}

namespace {

// Owns the scratch directory; its destructor (at exit) removes it.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "trelm-fuzz-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, which is why pattern must be mutable; its
        // new text becomes the path.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch directory in " + pattern);
        m_path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

const std::string& scratchDirectory() {
    static const ScratchDirectory directory;
    return directory.path();
}

std::string writeScratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking after close also catches errors that surface only when the buffer is flushed.
    if (!out)
        throw std::runtime_error("cannot write the scratch file " + path);
    return path;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fuzz
