#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Little-endian appends for the binary .xls structures.

// The bytes of an unsigned value, low byte first, into `at`.
template <class T> inline char* storeLittleEndian(char* at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return at + sizeof(T);
}

// Each value is appended in one piece (a cell record is several of them,
// and a sheet has hundreds of thousands of cells).
inline void putU8(std::string& out, std::uint8_t value) {
    out.push_back(static_cast<char>(value));
}

inline void putU16(std::string& out, std::uint16_t value) {
    char bytes[2];
    out.append(bytes, storeLittleEndian(bytes, value));
}

inline void putU32(std::string& out, std::uint32_t value) {
    char bytes[4];
    out.append(bytes, storeLittleEndian(bytes, value));
}

inline void putF64(std::string& out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    out.append(bytes, storeLittleEndian(bytes, bits));
}

inline void putZeros(std::string& out, std::size_t count) {
    out.append(count, '\0');
}
