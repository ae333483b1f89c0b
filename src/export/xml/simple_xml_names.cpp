/*
 * Gives each distinct name of a tree a stable id. A name seen for the first time gets the next id
 * and is copied once into chunks that never move, so stored views stay valid. A hash map from
 * stored view to id finds repeats. A 64-slot cache keyed by the caller's pointer and length
 * answers a repeated caller before the hash lookup.
 */
#include "export/xml/simple_xml_names.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kChunkBytes = 4096;

std::size_t cacheIndex(const char* data, std::size_t size, std::size_t slots) {
    auto address = reinterpret_cast<std::uintptr_t>(data);
    // The slot is only a hint, because intern confirms each hit by comparing bytes.
    return ((address >> 3) ^ (address >> 11) ^ size) % slots;
}

} // namespace

SimpleXMLNameTable::SimpleXMLNameTable() {
    // Entry 0 is the empty name, which matches intern returning 0 for an empty input.
    m_names.emplace_back();
    m_ids.emplace(std::string_view{}, 0);
}

std::uint32_t SimpleXMLNameTable::intern(std::string_view name) {
    if (name.empty())
        return 0;
    CacheSlot& slot = m_cache[cacheIndex(name.data(), name.size(), kCacheSlots)];
    // The byte comparison catches a caller buffer that was reused at the same address with other
    // content, which would otherwise return a stale id.
    if (slot.data == name.data() && slot.size == name.size() && m_names[slot.id] == name)
        return slot.id;

    std::uint32_t id;
    auto found = m_ids.find(name);
    if (found != m_ids.end()) {
        id = found->second;
    } else {
        id = static_cast<std::uint32_t>(m_names.size());
        std::string_view stored = store(name);
        m_names.push_back(stored);
        // The map key is the stored copy, not the caller's view, so the key outlives the caller's
        // buffer.
        m_ids.emplace(stored, id);
    }
    slot = {name.data(), name.size(), id};
    return id;
}

std::string_view SimpleXMLNameTable::store(std::string_view name) {
    // Example: with 4090 of 4096 bytes used, a 10-byte name opens a new chunk and the last 6 bytes
    // stay unused. A name longer than 4096 bytes gets a chunk of exactly its size.
    if (m_chunks.empty() || m_chunkSize - m_chunkUsed < name.size()) {
        std::size_t size = std::max(kChunkBytes, name.size());
        m_chunks.push_back(std::make_unique<char[]>(size));
        m_chunkSize = size;
        m_chunkUsed = 0;
    }
    char* target = m_chunks.back().get() + m_chunkUsed;
    std::memcpy(target, name.data(), name.size());
    m_chunkUsed += name.size();
    return {target, name.size()};
}

std::string qualifiedXMLName(std::string_view nameSpace, std::string_view name) {
    std::string result;
    if (!nameSpace.empty()) {
        result = nameSpace;
        result += ':';
    }
    result += name;
    return result;
}
