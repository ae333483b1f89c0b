/*
 * Implements element trees. A children list creates and owns its child elements, and all elements
 * of a tree share one name table, allocated by the top element's constructor and deleted by its
 * destructor. Names and namespace prefixes are held as ids in that table, and values as
 * CompactString. Saving builds a SimpleXMLWriter over a stream or string sink with the element's
 * document, which may be null. writeTo walks the subtree depth-first: a classic element opens,
 * writes its children and closes, and a header writes only the declaration.
 */
#include "export/xml/simple_xml_elem.h"

#include "export/output/output_sink.h"
#include "export/xml/simple_xml_error.h"
#include "export/xml/simple_xml_names.h"
#include "export/xml/simple_xml_writer.h"

// --- TSimpleXMLElems ---------------------------------------------------------

TSimpleXMLElems::~TSimpleXMLElems() = default;

TSimpleXMLElemClassic& TSimpleXMLElems::add(std::string_view name) {
    // make_unique cannot reach the private parent constructor, which only this class is friend to,
    // hence the plain new.
    auto element = std::unique_ptr<TSimpleXMLElemClassic>(new TSimpleXMLElemClassic(&m_owner));
    element->setName(name);
    // Siblings tend to carry the same attributes (the rows of a data packet):
    // size the new element's attribute array like its predecessor's.
    if (!m_items.empty())
        element->properties().reserve(m_items.back()->properties().count());
    // The reference is taken before the move; moving the unique_ptr does not move the element, so
    // the reference stays valid.
    TSimpleXMLElemClassic& added = *element;
    m_items.push_back(std::move(element));
    return added;
}

void TSimpleXMLElems::clear() {
    // Swapping with an empty vector also frees the capacity, which a plain clear() would keep.
    std::vector<std::unique_ptr<TSimpleXMLElem>>().swap(m_items);
}

// --- TSimpleXMLElem ----------------------------------------------------------

TSimpleXMLElem::TSimpleXMLElem(TSimpleXMLElem* parent)
    : m_names(parent != nullptr ? parent->m_names : new SimpleXMLNameTable)
    , m_parent(parent)
    , m_items(*this)
    , m_properties(*this) {}

// The children and attributes are destroyed first because they hold ids into, and pointers to, the
// shared table deleted below.
TSimpleXMLElem::~TSimpleXMLElem() {
    // The children share the name table: destroy them before it.
    m_items.clear();
    m_properties.clear();
    // Only the top element allocated the table; children received the parent's pointer and must
    // not delete it.
    if (m_parent == nullptr)
        delete m_names;
}

void TSimpleXMLElem::assign(const TSimpleXMLElem& source) {
    // Without this guard, clear() would destroy the source's own children and attributes before
    // they are copied.
    if (&source == this)
        return;
    clear();
    // Names are interned again because the source may belong to another tree whose table gives the
    // same name a different id.
    m_nameId = names().intern(source.name());
    m_nameSpaceId = names().intern(source.nameSpace());
    m_value.assign(source.value());
    const TSimpleXMLProps& sourceProps = source.properties();
    m_properties.reserve(sourceProps.count());
    for (int i = 0; i < sourceProps.count(); ++i) {
        TSimpleXMLProp prop = m_properties.add(sourceProps.nameAt(i), sourceProps.valueAt(i));
        prop.setNameSpace(sourceProps.nameSpaceAt(i));
    }
    const TSimpleXMLElems& sourceItems = source.items();
    for (int i = 0; i < sourceItems.count(); ++i)
        m_items.add({}).assign(sourceItems.item(i));
}

void TSimpleXMLElem::clear() {
    m_items.clear();
    m_properties.clear();
}

std::string TSimpleXMLElem::fullName() const {
    return qualifiedXMLName(nameSpace(), name());
}

void TSimpleXMLElem::saveToStream(std::ostream& stream, std::string_view prefix) const {
    raiseAsSimpleXMLError([&] {
        OstreamOutputSink sink(stream);
        // simpleXML() is null for a tree without a document; the writer then gets no document.
        SimpleXMLWriter writer(sink, simpleXML(), prefix);
        writeTo(writer);
        writer.finish();
    });
}

std::string TSimpleXMLElem::saveToString(std::string_view prefix) const {
    std::string result;
    StringOutputSink sink(result);
    SimpleXMLWriter writer(sink, simpleXML(), prefix);
    writeTo(writer);
    writer.finish();
    return result;
}

std::string_view TSimpleXMLElem::name() const {
    return names().name(m_nameId);
}

void TSimpleXMLElem::setName(std::string_view name) {
    // An empty name is ignored, so an element name never becomes id 0 this way, whereas
    // setNameSpace accepts the empty prefix.
    if (name.empty())
        return;
    m_nameId = names().intern(name);
}

std::string_view TSimpleXMLElem::nameSpace() const {
    return names().name(m_nameSpaceId);
}

void TSimpleXMLElem::setNameSpace(std::string_view nameSpace) {
    m_nameSpaceId = names().intern(nameSpace);
}

TSimpleXML* TSimpleXMLElem::simpleXML() const {
    // The document is read from the shared table, so no walk to the top element is needed.
    return names().document();
}

// --- TSimpleXMLElemClassic ---------------------------------------------------

void TSimpleXMLElemClassic::writeTo(SimpleXMLWriter& writer) const {
    writer.startElement(*this);
    for (int i = 0; i < items().count(); ++i)
        items().item(i).writeTo(writer);
    writer.endElement();
}

// --- TSimpleXMLElemHeader ----------------------------------------------------

TSimpleXMLElemHeader::TSimpleXMLElemHeader()
    : TSimpleXMLElem(nullptr) {
    // The header is created without a parent, so it has its own name table and no document.
    setName("xml");
}

void TSimpleXMLElemHeader::assign(const TSimpleXMLElem& source) {
    TSimpleXMLElem::assign(source);
    // The declaration fields are copied only from another header. From any other element kind,
    // only the base part is copied and this header keeps its fields.
    if (const auto* header = dynamic_cast<const TSimpleXMLElemHeader*>(&source)) {
        m_standalone = header->m_standalone;
        m_encoding = header->m_encoding;
        m_version = header->m_version;
    }
}

void TSimpleXMLElemHeader::writeTo(SimpleXMLWriter& writer) const {
    writer.declaration(*this);
}
