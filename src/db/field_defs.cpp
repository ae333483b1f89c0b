/*
 * Keeps the ordered, owned list of field definitions. add rejects a name already present (letter
 * case ignored) and numbers the new definition one past the count; add and clear both set the
 * updated flag.
 */
#include "db/field_defs.h"

#include "base/ascii_text.h"
#include "db/db_error.h"

TFieldDef& TFieldDefs::add(const std::string& name, TFieldType dataType, int size, bool required) {
    if (find(name))
        throw EDatabaseError("A component named " + name + " already exists");
    // Definitions are only appended or all cleared, so fieldNo stays 1-based and equal to the
    // position.
    m_items.push_back(std::make_unique<TFieldDef>(name, dataType, size, required, count() + 1));
    m_updated = true;
    return *m_items.back();
}

void TFieldDefs::clear() {
    m_items.clear();
    m_updated = true;
}

const TFieldDef* TFieldDefs::find(const std::string& name) const {
    for (const auto& item : m_items) {
        if (equalsIgnoreCase(item->name(), name))
            return item.get();
    }
    return nullptr;
}
