#pragma once

#include "export/output/output_buffer.h"
#include "export/output/text_encoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSimpleXML;
class TSimpleXMLElem;
class TSimpleXMLElemHeader;

// The serialiser. It writes the text format below in one pass through a
// large output buffer, and serves two uses:
//   - saving a whole tree: TSimpleXML::saveTo*, TSimpleXMLElem::saveTo*;
//   - streaming: a caller opens and ends elements as it goes and may write a
//     finished subtree (element()) and drop it, so that a document of a
//     million rows never has to exist in memory at once. Both uses give the
//     same bytes for the same tree.
//
// Text format (P is the line prefix of the element, N its qualified name
// "prefix:name" under the text encoding, every line ends in CR LF):
//   declaration             P<?xml version="1.0" encoding="iso-8859-1"?>
//   element with children   P<N attrs>            then the children at P+indent,
//                           P</N>                 the element's value is not written
//   element with a value    P<N attrs>value</N>
//   other element           P<N attrs/>
//   attrs                   for each attribute: ' ' [prefix ':'] name '="' value '"'
// An element with an empty name writes no tag, no attribute and no value; its
// children are still written, at P+indent. indent is the document's
// IndentString when its Options hold sxoAutoIndent, else empty. Element names
// and values and attribute values are encoded as the document's Options say
// (XmlPacket or XmlPacketFull of the text encoder, or Verbatim); attribute names, prefixes and
// declaration fields never are.
//
// Single-threaded. Errors of the sink (EOutputError, ...) leave the writer in
// an undefined state; the caller discards the output.
class SimpleXMLWriter {
public:
    // Writes to sink with the Options and IndentString that document has now;
    // document may be nullptr: nothing is encoded or indented. Every line
    // starts with prefix. The sink must outlive the writer.
    SimpleXMLWriter(OutputSink& sink, const TSimpleXML* document, std::string_view prefix = {});
    SimpleXMLWriter(const SimpleXMLWriter&) = delete;
    SimpleXMLWriter& operator=(const SimpleXMLWriter&) = delete;
    // Writes nothing: without finish() the output is incomplete.
    ~SimpleXMLWriter();

    // Opens an element as the next child of the open element (or at the top).
    void startElement(std::string_view name, std::string_view nameSpace = {});
    // Opens an element with the name, attributes and value of element (its
    // children are not written; write them, or others, before endElement()).
    void startElement(const TSimpleXMLElem& element);
    // Adds an attribute to the element just opened.
    // REQUIRES: an open element that has no child written yet.
    void attribute(std::string_view name, std::string_view value, std::string_view nameSpace = {});
    void attribute(std::string_view name, std::int64_t value);
    // Sets the text value of the open element; it is written only if the
    // element gets no child. REQUIRES: an open element.
    void value(std::string_view text);
    // Ends the element opened last. REQUIRES: an open element.
    void endElement();
    // Writes element and its whole subtree as the next child.
    void element(const TSimpleXMLElem& element);
    // Writes the declaration line as the next child.
    void declaration(const TSimpleXMLElemHeader& header);
    // Ends every open element and hands all output to the sink.
    void finish();

    // Number of open elements.
    int depth() const { return m_depth; }
    TextTarget encoding() const { return m_encoding; }

private:
    struct Frame {
        bool named = false;
        bool hasChild = false;
        std::size_t prefixLength = 0;
        std::string nameSpace;
        std::string name;
        std::string value;
    };

    // Marks the open element as having a child, closing its opening tag.
    void beginChild();
    void writeQualifiedName(const Frame& frame);

    // Appends text under the document's encoding.
    void appendEncoded(std::string_view text) { m_encoder->append(m_output, text); }

    OutputBuffer m_output;
    TextTarget m_encoding = TextTarget::Verbatim;
    const TextEncoder* m_encoder = &TextEncoder::of(TextTarget::Verbatim);
    std::string m_indent;
    std::string m_prefix;
    std::vector<Frame> m_frames; // m_frames[0..m_depth) are open; the rest keep their capacity
    int m_depth = 0;
};
