/*
 * Appends unsigned integers of one, two and four bytes, doubles and runs of zero bytes to a byte
 * string, lowest byte first, the order the binary .xls records use; each helper only grows the
 * string and never reads it back.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Little-endian appends for the binary .xls structures.

inline void putU8(std::string& out, std::uint8_t value) {
    out.push_back(static_cast<char>(value));
}

inline void putU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline void putU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void putF64(std::string& out, double value) {
    std::uint64_t bits;
    // The double's bit pattern is copied, not converted, so the eight bytes hold the value
    // exactly.
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

inline void putZeros(std::string& out, std::size_t count) {
    out.append(count, '\0');
}
