/*
 * Stores an element's attributes as an array of slots, each holding a name id, a namespace id and
 * a CompactString value, with names interned in the owning element's tree table. TSimpleXMLProp is
 * a handle made of list and index, so its accessors read the slot at that index each time they are
 * called. Adding and appending also go through these slots. Lookup by name is a linear scan in
 * order; with the document's sxoAutoCreate option, a missing name is appended with an empty value.
 */
#include "export/xml/simple_xml_props.h"

#include "export/xml/simple_xml.h"
#include "export/xml/simple_xml_elem.h"
#include "export/xml/simple_xml_names.h"

#include <charconv>

std::string_view TSimpleXMLProp::name() const {
    return m_list->nameAt(index());
}

void TSimpleXMLProp::setName(std::string_view name) {
    m_list->m_slots[m_index].nameId = m_list->intern(name);
}

std::string_view TSimpleXMLProp::value() const {
    return m_list->valueAt(index());
}

void TSimpleXMLProp::setValue(std::string_view value) {
    CompactString& stored = m_list->m_slots[m_index].value;
    // The new string is built completely before the assignment replaces the old storage, so a
    // value that views the old text is read first.
    stored = CompactString(value); // value may point into stored
}

std::string_view TSimpleXMLProp::nameSpace() const {
    return m_list->nameSpaceAt(index());
}

void TSimpleXMLProp::setNameSpace(std::string_view nameSpace) {
    m_list->m_slots[m_index].nameSpaceId = m_list->intern(nameSpace);
}

std::string TSimpleXMLProp::fullName() const {
    return qualifiedXMLName(nameSpace(), name());
}

TSimpleXMLProp TSimpleXMLProps::add(std::string_view name, std::string_view value) {
    // Namespace id 0 is the empty prefix, which nameSpaceAt returns as an empty view.
    m_slots.push_back(Slot{intern(name), 0, CompactString(value)});
    return TSimpleXMLProp(*this, static_cast<std::uint32_t>(m_slots.size() - 1));
}

TSimpleXMLProp TSimpleXMLProps::add(std::string_view name, std::int64_t value) {
    char text[24];
    // 24 bytes cover any int64: at most 19 digits plus a sign. Example: -42 gives "-42", and the
    // returned pointer marks its length, 3.
    auto result = std::to_chars(text, text + sizeof text, value);
    return add(name, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

std::optional<TSimpleXMLProp> TSimpleXMLProps::itemNamed(std::string_view name) {
    for (int i = 0; i < count(); ++i) {
        if (nameAt(i) == name)
            return item(i);
    }
    // An element whose tree has no document never auto-creates, so the lookup returns nullopt.
    TSimpleXML* document = m_owner.simpleXML();
    if (document != nullptr && document->options().contains(TSimpleXMLOption::sxoAutoCreate))
        return add(name, std::string_view{});
    return std::nullopt;
}

void TSimpleXMLProps::clear() {
    // The array keeps its capacity: an element that is filled, written and
    // cleared for every row allocates it once.
    m_slots.clear();
}

std::string_view TSimpleXMLProps::nameAt(int index) const {
    return m_owner.names().name(m_slots[index].nameId);
}

std::string_view TSimpleXMLProps::nameSpaceAt(int index) const {
    std::uint32_t id = m_slots[index].nameSpaceId;
    // Id 0 returns an empty view without consulting the table.
    return id == 0 ? std::string_view{} : m_owner.names().name(id);
}

std::uint32_t TSimpleXMLProps::intern(std::string_view name) const {
    return m_owner.names().intern(name);
}
