#pragma once

// Helpers of the fuzz entries: taking option bytes off the input, checking a
// property, and files in the entries' private scratch directory.

#include "fuzz_entries.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace fuzz {

// The input as a sequence: option bytes first, then the payload.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data))
        , m_size(size) {}

    // The next byte, or 0 when the input is used up.
    std::uint8_t takeByte() {
        if (m_pos >= m_size)
            return 0;
        return static_cast<std::uint8_t>(m_data[m_pos++]);
    }
    // Everything not taken yet.
    std::string_view rest() const { return {m_data + m_pos, m_size - m_pos}; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Throws FuzzCheckFailure("<what>") when `holds` is false.
inline void check(bool holds, const std::string& what) {
    if (!holds)
        throw FuzzCheckFailure(what);
}

// A text shown in a failure message: printable bytes as they are, others as \xNN,
// cut after `limit` bytes.
std::string shown(std::string_view text, std::size_t limit = 80);

// Builds a failure message from its parts: message("cell ", k, " is ", shown(x)).
template <class... Parts> std::string message(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// Separators the table accepts, one of them a byte above 127.
inline constexpr char kSeparators[] = {',', ';', '\t', '|', ' ', 'x', ':', '\xE4'};

// `text` without blanks and tabs at both ends, as a cell is read.
inline std::string_view trimBlanksAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The entries' private directory, created on first use, removed at exit.
const std::string& scratchDirectory();
// Writes `bytes` to the file `name` in the scratch directory (replacing it)
// and returns its path.
std::string writeScratchFile(const std::string& name, std::string_view bytes);
// The bytes of the file at `path`.
std::string readWholeFile(const std::string& path);

} // namespace fuzz
