/*
 * Holds the prolog list and the saving of a whole document. Each save path builds a
 * SimpleXMLWriter over an output sink, writes the prolog and then the root tree, and finishes the
 * writer. Saves to a stream or a file turn output-layer errors into ESimpleXMLError, while
 * saveToString lets them pass unchanged. A file save writes to a staged FileSink and commits it
 * only after the whole document was written.
 */
#include "export/xml/simple_xml.h"

#include "export/output/file_sink.h"
#include "export/xml/simple_xml_error.h"
#include "export/xml/simple_xml_names.h"
#include "export/xml/simple_xml_writer.h"

// --- TSimpleXMLElemsProlog ---------------------------------------------------

TSimpleXMLElem& TSimpleXMLElemsProlog::add(std::unique_ptr<TSimpleXMLElem> element) {
    m_items.push_back(std::move(element));
    return *m_items.back();
}

// This is a linear search by dynamic type, so the first declaration in the list wins even when
// several were added.
TSimpleXMLElemHeader* TSimpleXMLElemsProlog::header() const {
    for (const auto& item : m_items) {
        if (auto* header = dynamic_cast<TSimpleXMLElemHeader*>(item.get()))
            return header;
    }
    return nullptr;
}

// --- TSimpleXML --------------------------------------------------------------

TSimpleXML::TSimpleXML()
    : m_root(std::make_unique<TSimpleXMLElemClassic>()) {
    // This links the root's name table to the document. Every element of the root's tree then
    // reaches the document's options and indentation through simpleXML().
    m_root->names().setDocument(this);
}

TSimpleXML::~TSimpleXML() = default;

void TSimpleXML::setIndentString(std::string_view indentString) {
    // An empty string never enters the loop and is accepted, which turns indentation into nothing.
    for (char c : indentString) {
        if (c != ' ' && c != '\t')
            return;
    }
    m_indentString.assign(indentString);
}

TextTarget TSimpleXML::textEncoding() const {
    // The value encoding is checked first, so when both encoding options are set, XmlPacketFull
    // wins.
    if (m_options.contains(TSimpleXMLOption::sxoAutoEncodeValue))
        return TextTarget::XmlPacketFull;
    if (m_options.contains(TSimpleXMLOption::sxoAutoEncodeEntity))
        return TextTarget::XmlPacket;
    return TextTarget::Verbatim;
}

void TSimpleXML::writeProlog(SimpleXMLWriter& writer) {
    if (m_options.contains(TSimpleXMLOption::sxoDoNotSaveProlog))
        return;
    // The default declaration stays in the prolog, so later saves find it and do not add a second
    // one.
    if (m_prolog.header() == nullptr)
        m_prolog.add(std::make_unique<TSimpleXMLElemHeader>());
    for (int i = 0; i < m_prolog.count(); ++i)
        m_prolog.item(i).writeTo(writer);
}

void TSimpleXML::saveTo(OutputSink& sink) {
    SimpleXMLWriter writer(sink, this);
    writeProlog(writer);
    m_root->writeTo(writer);
    writer.finish();
}

void TSimpleXML::saveToStream(std::ostream& stream) {
    raiseAsSimpleXMLError([&] {
        OstreamOutputSink sink(stream);
        saveTo(sink);
    });
}

void TSimpleXML::saveToFile(const std::string& fileName) {
    raiseAsSimpleXMLError([&] {
        // A document saved on its own keeps the old file until it is whole.
        FileSink file(fileName, FileSink::Placement::Staged);
        saveTo(file);
        // This is reached only when saveTo returned normally. An exception skips the commit and
        // leaves the sink uncommitted.
        file.commit();
    });
}

std::string TSimpleXML::saveToString() {
    std::string result;
    StringOutputSink sink(result);
    saveTo(sink);
    return result;
}
