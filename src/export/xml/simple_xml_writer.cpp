/*
 * Serialises elements in one pass using a stack of frames for the open elements. startElement
 * writes the prefix and "<name" at once but leaves the tag open, so attributes can follow. The
 * first child (beginChild) or endElement then decides how the tag closes. A frame records whether
 * the element is named, whether it has a child yet, the prefix length to restore, and its value,
 * which is held until endElement because it is written only when no child came. m_prefix grows by
 * the indent on each start and is cut back on each end.
 */
#include "export/xml/simple_xml_writer.h"

#include "export/xml/simple_xml.h"
#include "export/xml/simple_xml_elem.h"

#include <cassert>
#include <charconv>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

// A null document keeps the member defaults, the Verbatim encoder and an empty indent, so every
// line carries only the given prefix.
SimpleXMLWriter::SimpleXMLWriter(OutputSink& sink, const TSimpleXML* document,
                                 std::string_view prefix)
    : m_output(sink)
    , m_prefix(prefix) {
    if (document != nullptr) {
        m_encoding = document->textEncoding();
        m_encoder = &TextEncoder::of(m_encoding);
        if (document->options().contains(TSimpleXMLOption::sxoAutoIndent))
            m_indent = document->indentString();
    }
}

SimpleXMLWriter::~SimpleXMLWriter() = default;

// Only the first child of an element closes its opening tag with '>' and a line end; later calls
// return early. At depth 0 there is no tag to close, and an unnamed parent never wrote one.
void SimpleXMLWriter::beginChild() {
    if (m_depth == 0)
        return;
    Frame& parent = m_frames[m_depth - 1];
    if (parent.hasChild)
        return;
    parent.hasChild = true;
    if (parent.named) {
        m_output.append('>');
        m_output.append(kLineEnd);
    }
}

void SimpleXMLWriter::writeQualifiedName(const Frame& frame) {
    if (!frame.nameSpace.empty()) {
        appendEncoded(frame.nameSpace);
        m_output.append(':');
    }
    appendEncoded(frame.name);
}

void SimpleXMLWriter::startElement(std::string_view name, std::string_view nameSpace) {
    beginChild();
    // Frames are reused: one is added only when the depth passes every earlier depth, so their
    // strings keep their capacity from row to row.
    if (static_cast<std::size_t>(m_depth) == m_frames.size())
        m_frames.emplace_back();
    Frame& frame = m_frames[m_depth++];
    frame.named = !name.empty();
    frame.hasChild = false;
    // The prefix length is recorded before the indent is added, so endElement restores the
    // parent's prefix by resizing.
    frame.prefixLength = m_prefix.size();
    frame.nameSpace.assign(nameSpace);
    frame.name.assign(name);
    frame.value.clear();
    if (frame.named) {
        m_output.append(m_prefix);
        m_output.append('<');
        writeQualifiedName(frame);
    }
    // The indent is added even for an unnamed element, so its children still sit one level deeper.
    m_prefix += m_indent;
}

void SimpleXMLWriter::startElement(const TSimpleXMLElem& element) {
    startElement(element.name(), element.nameSpace());
    const TSimpleXMLProps& props = element.properties();
    for (int i = 0; i < props.count(); ++i)
        attribute(props.nameAt(i), props.valueAt(i), props.nameSpaceAt(i));
    value(element.value());
}

void SimpleXMLWriter::attribute(std::string_view name, std::string_view value,
                                std::string_view nameSpace) {
    // Attributes go inside the still-open opening tag, so none may follow a child that closed it;
    // an unnamed element has no tag, and its attributes are dropped.
    assert(m_depth > 0 && !m_frames[m_depth - 1].hasChild);
    if (!m_frames[m_depth - 1].named)
        return;
    m_output.append(' ');
    if (!nameSpace.empty()) {
        m_output.append(nameSpace);
        m_output.append(':');
    }
    m_output.append(name);
    m_output.append("=\"");
    appendEncoded(value);
    m_output.append('"');
}

void SimpleXMLWriter::attribute(std::string_view name, std::int64_t value) {
    // 24 bytes hold the 20 characters of the longest int64, "-9223372036854775808", so the
    // conversion fits; -42 gives the view "-42".
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    attribute(name, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

void SimpleXMLWriter::value(std::string_view text) {
    assert(m_depth > 0);
    // The value is only stored here; whether it is written depends on whether a child follows,
    // which is known at endElement.
    m_frames[m_depth - 1].value.assign(text);
}

void SimpleXMLWriter::endElement() {
    assert(m_depth > 0);
    // The frame stays in m_frames after the decrement, so this reference is still valid while the
    // closing tag is written.
    const Frame& frame = m_frames[--m_depth];
    m_prefix.resize(frame.prefixLength);
    if (!frame.named)
        return;
    // There are three closings. With children, the end tag goes on its own line at the restored
    // prefix. With a value, it closes on the same line, as in <A>x</A>. Otherwise the empty form
    // <A/> is used.
    if (frame.hasChild) {
        m_output.append(m_prefix);
        m_output.append("</");
        writeQualifiedName(frame);
        m_output.append('>');
    } else if (!frame.value.empty()) {
        m_output.append('>');
        appendEncoded(frame.value);
        m_output.append("</");
        writeQualifiedName(frame);
        m_output.append('>');
    } else {
        m_output.append("/>");
    }
    m_output.append(kLineEnd);
}

void SimpleXMLWriter::element(const TSimpleXMLElem& element) {
    element.writeTo(*this);
}

void SimpleXMLWriter::declaration(const TSimpleXMLElemHeader& header) {
    // The declaration counts as a child, so it closes an open tag first; its fields are written
    // unencoded.
    beginChild();
    m_output.append(m_prefix);
    m_output.append("<?xml version=\"");
    m_output.append(header.version());
    m_output.append('"');
    if (!header.encoding().empty()) {
        m_output.append(" encoding=\"");
        m_output.append(header.encoding());
        m_output.append('"');
    }
    if (header.standalone())
        m_output.append(" standalone=\"yes\"");
    m_output.append("?>");
    m_output.append(kLineEnd);
}

void SimpleXMLWriter::finish() {
    // Closing the remaining elements completes output left open by a caller or an exception; flush
    // then hands the buffered bytes to the sink.
    while (m_depth > 0)
        endElement();
    m_output.flush();
}
