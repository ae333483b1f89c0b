#pragma once

#include "db/field_type.h"

#include <memory>
#include <string>
#include <vector>

// The definition of one physical column of a dataset: what a table engine
// reports when it opens. Field objects are bound to definitions by name.
class TFieldDef {
public:
    TFieldDef(std::string name, TFieldType dataType, int size, bool required, int fieldNo)
        : m_name(std::move(name))
        , m_dataType(dataType)
        , m_size(size)
        , m_required(required)
        , m_fieldNo(fieldNo) {}

    const std::string& name() const { return m_name; }
    TFieldType dataType() const { return m_dataType; }
    int size() const { return m_size; }
    bool required() const { return m_required; }
    // 1-based position in the list; field objects find their column through it.
    int fieldNo() const { return m_fieldNo; }

private:
    std::string m_name;
    TFieldType m_dataType;
    int m_size;
    bool m_required;
    int m_fieldNo;
};

// The ordered list of field definitions; owns them. Names are unique without
// regard to letter case.
class TFieldDefs {
public:
    // Appends a definition numbered count() + 1. A name that is already
    // defined (letter case ignored) raises EDatabaseError
    // "A component named %s already exists".
    TFieldDef& add(const std::string& name, TFieldType dataType, int size = 0,
                   bool required = false);
    void clear();

    int count() const { return static_cast<int>(m_items.size()); }
    const TFieldDef& operator[](int index) const { return *m_items[index]; }
    // The definition of that name (letter case ignored), or nullptr.
    const TFieldDef* find(const std::string& name) const;
    // Raised whenever the list changes; the owning dataset uses it.
    bool updated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }

private:
    std::vector<std::unique_ptr<TFieldDef>> m_items;
    bool m_updated = false;
};
