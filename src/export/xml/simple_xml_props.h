#pragma once

#include "export/xml/compact_string.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSimpleXMLElem;
class TSimpleXMLProps;

// One attribute of an element: a name, a value and a namespace prefix (empty
// in everything the system builds). A light handle: it names the attribute by
// its list and index and stays valid until the list is cleared or its element
// is destroyed; copying it copies the handle, not the attribute.
class TSimpleXMLProp {
public:
    std::string_view name() const;
    void setName(std::string_view name);
    std::string_view value() const;
    void setValue(std::string_view value);
    std::string_view nameSpace() const;
    void setNameSpace(std::string_view nameSpace);
    // "prefix:name", or the bare name when the prefix is empty.
    std::string fullName() const;
    TSimpleXMLProps& parent() const { return *m_list; }
    int index() const { return static_cast<int>(m_index); }

private:
    friend class TSimpleXMLProps;
    TSimpleXMLProp(TSimpleXMLProps& list, std::uint32_t index)
        : m_list(&list)
        , m_index(index) {}

    TSimpleXMLProps* m_list;
    std::uint32_t m_index;
};

// The attributes of one element, in insertion order. Duplicate names are
// allowed and not detected. Owned by its element; owns its attributes.
//
// Storage: 24 bytes an attribute (interned name and prefix ids, a
// CompactString value) in one array, so that a row of a data packet costs one
// allocation for all its attributes.
class TSimpleXMLProps {
public:
    explicit TSimpleXMLProps(TSimpleXMLElem& owner)
        : m_owner(owner) {}
    TSimpleXMLProps(const TSimpleXMLProps&) = delete;
    TSimpleXMLProps& operator=(const TSimpleXMLProps&) = delete;

    // Appends an attribute and returns it.
    TSimpleXMLProp add(std::string_view name, std::string_view value);
    // Appends an attribute whose value is the decimal text of value ("-42").
    TSimpleXMLProp add(std::string_view name, std::int64_t value);

    int count() const { return static_cast<int>(m_slots.size()); }
    // REQUIRES: 0 <= index < count().
    TSimpleXMLProp item(int index) {
        return TSimpleXMLProp(*this, static_cast<std::uint32_t>(index));
    }
    // The first attribute of that name. When there is none and the element's
    // document holds sxoAutoCreate, one with an empty value is appended;
    // otherwise the result is empty.
    std::optional<TSimpleXMLProp> itemNamed(std::string_view name);
    // Destroys every attribute.
    void clear();
    // Room for count attributes, so that adding them allocates once.
    void reserve(int count) { m_slots.reserve(static_cast<std::size_t>(count)); }

    // Read access by index. REQUIRES: 0 <= index < count().
    std::string_view nameAt(int index) const;
    std::string_view valueAt(int index) const { return m_slots[index].value.view(); }
    std::string_view nameSpaceAt(int index) const;

    TSimpleXMLElem& owner() const { return m_owner; }

private:
    friend class TSimpleXMLProp;

    struct Slot {
        std::uint32_t nameId;
        std::uint32_t nameSpaceId;
        CompactString value;
    };

    std::uint32_t intern(std::string_view name) const;

    TSimpleXMLElem& m_owner;
    std::vector<Slot> m_slots;
};
