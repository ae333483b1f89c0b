#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSimpleXML;

// The names of one element tree, each stored once. Elements and attributes
// hold a 32-bit id instead of a copy of their name: a data packet repeats the
// same dozen attribute names in every one of its rows.
//
// One table belongs to each tree: the topmost element owns it and every
// element of the tree shares it. It also carries the tree's document link,
// which only a document's root sets; an element's document is therefore the
// document of its topmost element, found without walking up.
//
// Id 0 is the empty name. Names are never removed; an id stays valid for the
// life of the table, and so does the view that name() returns.
class SimpleXMLNameTable {
public:
    SimpleXMLNameTable();
    SimpleXMLNameTable(const SimpleXMLNameTable&) = delete;
    SimpleXMLNameTable& operator=(const SimpleXMLNameTable&) = delete;

    std::uint32_t intern(std::string_view name);
    std::string_view name(std::uint32_t id) const { return m_names[id]; }
    std::size_t count() const { return m_names.size(); }

    TSimpleXML* document() const { return m_document; }
    void setDocument(TSimpleXML* document) { m_document = document; }

private:
    std::string_view store(std::string_view name);

    // A direct-mapped cache keyed by the caller's buffer address and length:
    // callers that add the same name from the same string (a column title,
    // a literal) skip the hash lookup. A hit is confirmed by comparing bytes.
    struct CacheSlot {
        const char* data = nullptr;
        std::size_t size = 0;
        std::uint32_t id = 0;
    };
    static constexpr std::size_t kCacheSlots = 64;

    std::vector<std::string_view> m_names;
    std::unordered_map<std::string_view, std::uint32_t> m_ids;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_chunkUsed = 0;
    std::size_t m_chunkSize = 0;
    CacheSlot m_cache[kCacheSlots];
    TSimpleXML* m_document = nullptr;
};

// A name with its namespace prefix: "prefix:name", or the bare name when the
// namespace is empty. What elements and attributes call their full name.
std::string qualifiedXMLName(std::string_view nameSpace, std::string_view name);
