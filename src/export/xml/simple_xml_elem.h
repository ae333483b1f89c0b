#pragma once

#include "export/xml/compact_string.h"
#include "export/xml/simple_xml_props.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SimpleXMLNameTable;
class SimpleXMLWriter;
class TSimpleXML;
class TSimpleXMLElem;
class TSimpleXMLElemClassic;

// The children of one element, in insertion order; duplicate names are
// allowed. Owned by its element; owns the children and their subtrees.
class TSimpleXMLElems {
public:
    explicit TSimpleXMLElems(TSimpleXMLElem& owner)
        : m_owner(owner) {}
    TSimpleXMLElems(const TSimpleXMLElems&) = delete;
    TSimpleXMLElems& operator=(const TSimpleXMLElems&) = delete;
    ~TSimpleXMLElems();

    // Appends a new ordinary element of that name whose parent is the
    // list's owner, and returns it. The reference stays valid until the list
    // is cleared or the owner destroyed.
    TSimpleXMLElemClassic& add(std::string_view name);
    int count() const { return static_cast<int>(m_items.size()); }
    // REQUIRES: 0 <= index < count().
    TSimpleXMLElem& item(int index) { return *m_items[index]; }
    const TSimpleXMLElem& item(int index) const { return *m_items[index]; }
    // Destroys every child with its subtree.
    void clear();

    TSimpleXMLElem& owner() const { return m_owner; }

private:
    TSimpleXMLElem& m_owner;
    std::vector<std::unique_ptr<TSimpleXMLElem>> m_items;
};

// The base of every element kind: a name, a namespace prefix (empty in
// everything the system builds), a text value, ordered attributes and
// ordered children.
//
// An element is created either on its own (no parent, the top of a tree) or
// by its parent's children list, which then owns it. An element never moves
// to another tree. An element's document is the document whose root is the
// top of its tree; an element without a document encodes none of its texts
// and does not indent its children when saved.
class TSimpleXMLElem {
public:
    virtual ~TSimpleXMLElem();
    TSimpleXMLElem(const TSimpleXMLElem&) = delete;
    TSimpleXMLElem& operator=(const TSimpleXMLElem&) = delete;

    // Makes this element a copy of source: name, prefix, value, attributes
    // and (deep) children. REQUIRES: source is not this element or inside it.
    virtual void assign(const TSimpleXMLElem& source);
    // Destroys all children and all attributes; name and value stay.
    virtual void clear();
    // Writes the element and its subtree at the writer's position.
    virtual void writeTo(SimpleXMLWriter& writer) const = 0;
    // "prefix:name", or the bare name when the prefix is empty.
    virtual std::string fullName() const;

    // Saves the element and its subtree with the options and indentation of
    // the element's document (none without one), each line starting with
    // prefix. Throws ESimpleXMLError when the stream refuses a write.
    void saveToStream(std::ostream& stream, std::string_view prefix = {}) const;
    std::string saveToString(std::string_view prefix = {}) const;

    std::string_view name() const;
    // Assigning the current name or an empty name changes nothing.
    void setName(std::string_view name);
    std::string_view value() const { return m_value.view(); }
    void setValue(std::string_view value) { m_value.assign(value); }
    std::string_view nameSpace() const;
    void setNameSpace(std::string_view nameSpace);

    TSimpleXMLElem* parent() const { return m_parent; }
    TSimpleXMLElems& items() { return m_items; }
    const TSimpleXMLElems& items() const { return m_items; }
    TSimpleXMLProps& properties() { return m_properties; }
    const TSimpleXMLProps& properties() const { return m_properties; }
    // The element's document, or nullptr.
    TSimpleXML* simpleXML() const;

protected:
    // parent may be nullptr: the element is then the top of its own tree.
    explicit TSimpleXMLElem(TSimpleXMLElem* parent);

private:
    friend class TSimpleXMLProps;
    friend class TSimpleXML;

    SimpleXMLNameTable& names() const { return *m_names; }

    SimpleXMLNameTable* m_names; // shared by the tree; owned by the top element
    TSimpleXMLElem* m_parent;
    std::uint32_t m_nameId = 0;
    std::uint32_t m_nameSpaceId = 0;
    CompactString m_value;
    TSimpleXMLElems m_items;
    TSimpleXMLProps m_properties;
};

// The ordinary element: name, attributes, and children or a text value.
class TSimpleXMLElemClassic : public TSimpleXMLElem {
public:
    // An element with no parent: the top of a new tree, without a document.
    TSimpleXMLElemClassic()
        : TSimpleXMLElem(nullptr) {}

    void writeTo(SimpleXMLWriter& writer) const override;

private:
    friend class TSimpleXMLElems;
    explicit TSimpleXMLElemClassic(TSimpleXMLElem* parent)
        : TSimpleXMLElem(parent) {}
};

// The XML declaration, kept in a document's prolog. Its name is "xml". It
// writes one line: <?xml version="V" encoding="E" standalone="yes"?>, the
// encoding part only when the encoding is not empty and the standalone part
// only when the flag is set. Its fields are never encoded.
class TSimpleXMLElemHeader : public TSimpleXMLElem {
public:
    TSimpleXMLElemHeader();

    void assign(const TSimpleXMLElem& source) override;
    void writeTo(SimpleXMLWriter& writer) const override;

    bool standalone() const { return m_standalone; }
    void setStandalone(bool standalone) { m_standalone = standalone; }
    const std::string& encoding() const { return m_encoding; }
    void setEncoding(std::string encoding) { m_encoding = std::move(encoding); }
    const std::string& version() const { return m_version; }
    void setVersion(std::string version) { m_version = std::move(version); }

private:
    bool m_standalone = false;
    std::string m_encoding = "iso-8859-1";
    std::string m_version = "1.0";
};
