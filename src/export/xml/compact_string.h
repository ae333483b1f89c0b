#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

// An immutable-size byte string in 16 bytes, for the millions of attribute
// values a large document holds (std::string takes 32).
//
// Layout of m_bytes:
//   inline  (size <= 15): bytes 0..14 the text, byte 15 the size (0..15)
//   on heap (size >= 16): bytes 0..7 the char* of an exact-size heap block,
//                         bytes 8..11 the size (uint32), byte 15 kHeapTag
// The text is not NUL-terminated. Texts longer than 4 GiB are refused with std::length_error.
class CompactString {
public:
    CompactString() { m_bytes[kTagByte] = 0; }
    explicit CompactString(std::string_view text) { init(text); }
    CompactString(const CompactString& other) { init(other.view()); }
    CompactString(CompactString&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[kTagByte] = 0;
    }
    CompactString& operator=(const CompactString& other) {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    CompactString& operator=(CompactString&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.m_bytes[kTagByte] = 0;
        }
        return *this;
    }
    ~CompactString() { release(); }

    // REQUIRES: text does not point into this string.
    void assign(std::string_view text) {
        release();
        init(text);
    }

    std::string_view view() const {
        if (!onHeap())
            return {reinterpret_cast<const char*>(m_bytes), m_bytes[kTagByte]};
        return {heapData(), heapSize()};
    }
    std::size_t size() const { return onHeap() ? heapSize() : m_bytes[kTagByte]; }
    bool empty() const { return size() == 0; }

private:
    static constexpr int kTagByte = 15;
    static constexpr unsigned char kHeapTag = 0xFF;
    static constexpr std::size_t kInlineCapacity = 15;

    bool onHeap() const { return m_bytes[kTagByte] == kHeapTag; }
    char* heapData() const {
        char* data;
        std::memcpy(&data, m_bytes, sizeof data);
        return data;
    }
    std::uint32_t heapSize() const {
        std::uint32_t size;
        std::memcpy(&size, m_bytes + 8, sizeof size);
        return size;
    }
    void init(std::string_view text) {
        if (text.size() <= kInlineCapacity) {
            if (!text.empty())
                std::memcpy(m_bytes, text.data(), text.size());
            m_bytes[kTagByte] = static_cast<unsigned char>(text.size());
            return;
        }
        if (text.size() > UINT32_MAX)
            throw std::length_error("CompactString: text longer than 4 GiB");
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(m_bytes, &data, sizeof data);
        std::memcpy(m_bytes + 8, &size, sizeof size);
        m_bytes[kTagByte] = kHeapTag;
    }
    void release() {
        if (onHeap())
            delete[] heapData();
        m_bytes[kTagByte] = 0;
    }

    alignas(8) unsigned char m_bytes[16];
};

static_assert(sizeof(CompactString) == 16);
