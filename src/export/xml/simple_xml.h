#pragma once

#include "export/output/output_sink.h"
#include "export/output/text_encoder.h"
#include "export/xml/simple_xml_elem.h"
#include "export/xml/simple_xml_options.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SimpleXMLWriter;

// What a document writes before its root: here only the XML declaration.
// Owned by its document; owns its elements.
class TSimpleXMLElemsProlog {
public:
    TSimpleXMLElemsProlog() = default;
    TSimpleXMLElemsProlog(const TSimpleXMLElemsProlog&) = delete;
    TSimpleXMLElemsProlog& operator=(const TSimpleXMLElemsProlog&) = delete;

    int count() const { return static_cast<int>(m_items.size()); }
    // REQUIRES: 0 <= index < count().
    TSimpleXMLElem& item(int index) { return *m_items[index]; }
    const TSimpleXMLElem& item(int index) const { return *m_items[index]; }
    // Appends element (a declaration, or an element without parent).
    TSimpleXMLElem& add(std::unique_ptr<TSimpleXMLElem> element);
    // The first declaration in the prolog, or nullptr.
    TSimpleXMLElemHeader* header() const;
    void clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TSimpleXMLElem>> m_items;
};

// An XML document held in memory: a root element with its tree, a prolog,
// Options and IndentString; and its serialisation as 8-bit text. Texts are
// bytes of the 8-bit code page and are never transcoded; the only change on
// the way out is the encoding that Options select (textEncoding()). The text
// format is drawn in simple_xml_writer.h.
//
// The document owns its root and prolog, and through them every element and
// attribute. It has no reading side. Single-threaded.
class TSimpleXML {
public:
    // Options {sxoAutoIndent, sxoAutoEncodeValue, sxoAutoEncodeEntity},
    // IndentString two spaces, an unnamed root, an empty prolog.
    TSimpleXML();
    TSimpleXML(const TSimpleXML&) = delete;
    TSimpleXML& operator=(const TSimpleXML&) = delete;
    ~TSimpleXML();

    TSimpleXMLOptions options() const { return m_options; }
    void setOptions(TSimpleXMLOptions options) { m_options = options; }
    const std::string& indentString() const { return m_indentString; }
    // Accepted only when every character is a space or a tab (the empty
    // string included); any other text is ignored and the old value stays.
    void setIndentString(std::string_view indentString);

    TSimpleXMLElemClassic& root() { return *m_root; }
    const TSimpleXMLElemClassic& root() const { return *m_root; }
    TSimpleXMLElemsProlog& prolog() { return m_prolog; }
    const TSimpleXMLElemsProlog& prolog() const { return m_prolog; }

    // The encoding of texts that Options select (the byte rules are drawn in
    // text_encoder.h): sxoAutoEncodeValue gives XmlPacketFull, else
    // sxoAutoEncodeEntity gives XmlPacket, else Verbatim.
    TextTarget textEncoding() const;

    // Writes the document to stream at its current position: unless Options
    // hold sxoDoNotSaveProlog, the prolog (a default declaration is appended
    // to it first when it holds none, and kept), then the root.
    // Throws ESimpleXMLError "Stream write error" when the stream refuses.
    void saveToStream(std::ostream& stream);
    // Writes the document to fileName. The file is written under a temporary
    // name beside it and renamed over fileName only when complete; when the
    // save fails, an existing file stays as it was and the document is
    // unchanged. Throws ESimpleXMLError "Cannot create file %s: %r" or
    // "Cannot open file %s: %r" (see FileSink).
    void saveToFile(const std::string& fileName);
    std::string saveToString();
    // Writes the document to sink; the sink's errors pass unchanged.
    void saveTo(OutputSink& sink);

    // Streaming: writes the prolog as saving does (creating the declaration
    // when needed), to be followed by the caller's own elements. Nothing is
    // written with sxoDoNotSaveProlog.
    void writeProlog(SimpleXMLWriter& writer);

private:
    TSimpleXMLOptions m_options{TSimpleXMLOption::sxoAutoIndent,
                                TSimpleXMLOption::sxoAutoEncodeValue,
                                TSimpleXMLOption::sxoAutoEncodeEntity};
    std::string m_indentString = "  ";
    TSimpleXMLElemsProlog m_prolog;
    std::unique_ptr<TSimpleXMLElemClassic> m_root;
};
