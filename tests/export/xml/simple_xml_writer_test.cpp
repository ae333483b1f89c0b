/*
 * Checks that SimpleXMLWriter, which writes XML step by step into a StringOutputSink, gives the
 * same bytes as saving a whole TSimpleXML tree, and tests its edge rules. The writer takes its
 * options from the TSimpleXML it is given. Calls run in order: xml.writeProlog(writer) for the
 * declaration, then startElement, attribute, value and endElement, whole subtrees through
 * element(), and finish() last. The tests show that output reaches the sink only through finish,
 * that an element without children takes the empty form, and that a null document turns off
 * encoding and indentation.
 */
#include "export/xml/simple_xml.h"
#include "export/xml/simple_xml_writer.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace {

using xmltest::crlfLines;
using O = TSimpleXMLOption;

// Declaration line expected when the prolog is written; FinishClosesEveryOpenElement expects it as
// the first CRLF-terminated line.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="iso-8859-1"?>)";

// Both builders use this one option set, so any difference between their outputs comes from the
// writing path, not from settings.
TSimpleXMLOptions exportOptions() {
    return TSimpleXMLOptions{O::sxoAutoCreate, O::sxoAutoIndent, O::sxoAutoEncodeEntity};
}

// Attribute names in column order; both builders index it with the same column number.
const char* const kTitles[] = {"NUMMER", "BEZEICHNUNG", "UVP"};

// Picks one of four samples by (row + column) % 4 and appends the row number, so values mix
// markup, a high byte, an empty text and a comma. Example: row 1, column 2 gives samples[3] "1,5"
// plus "1", that is "1,51".
std::string rowValue(int row, int column) {
    static const char* const samples[] = {"A-1", "K\xE4se & \"Brot\" <fein>", "", "1,5"};
    return std::string(samples[(row + column) % 4]) + std::to_string(row);
}

// The whole data packet built as a tree and saved in one go.
std::string savedAsTree(int rows) {
    TSimpleXML xml;
    xml.setOptions(exportOptions());
    TSimpleXMLElemClassic& root = xml.root();
    root.setName("DATAPACKET");
    root.properties().add("Version", "1.0");
    // add returns a reference to the new child, so one chained line builds METADATA with FIELDS
    // inside it.
    TSimpleXMLElemClassic& fields = root.items().add("METADATA").items().add("FIELDS");
    for (const char* title : kTitles)
        fields.items().add("FIELD").properties().add("ATTRNAME", title);
    TSimpleXMLElemClassic& rowData = root.items().add("ROWDATA");
    for (int row = 0; row < rows; ++row) {
        TSimpleXMLElemClassic& element = rowData.items().add("ROW");
        for (int column = 0; column < 3; ++column)
            element.properties().add(kTitles[column], rowValue(row, column));
    }
    return xml.saveToString();
}

// The same packet streamed: the metadata as a tree written in one piece, each
// row built in one reused element and written as soon as it is complete.
std::string savedAsStream(int rows) {
    TSimpleXML xml;
    xml.setOptions(exportOptions());
    std::string result;
    StringOutputSink sink(result);
    // The writer reads the options of xml, so prolog, indentation and entity encoding follow the
    // same settings that saveToString uses.
    SimpleXMLWriter writer(sink, &xml);
    xml.writeProlog(writer);
    writer.startElement("DATAPACKET");
    writer.attribute("Version", "1.0");
    // METADATA is built as a separate element, not attached to xml's root, and element() writes it
    // as one subtree.
    TSimpleXMLElemClassic metadata;
    metadata.setName("METADATA");
    TSimpleXMLElemClassic& fields = metadata.items().add("FIELDS");
    for (const char* title : kTitles)
        fields.items().add("FIELD").properties().add("ATTRNAME", title);
    writer.element(metadata);
    writer.startElement("ROWDATA");
    TSimpleXMLElemClassic row;
    row.setName("ROW");
    for (int r = 0; r < rows; ++r) {
        // The one reused ROW must be cleared each pass, otherwise attributes of earlier rows would
        // pile up on later ones.
        row.properties().clear();
        for (int column = 0; column < 3; ++column)
            row.properties().add(kTitles[column], rowValue(r, column));
        writer.element(row);
    }
    // finish closes ROWDATA and DATAPACKET, which were started but never ended; without it nothing
    // reaches result.
    writer.finish();
    return result;
}

TEST(SimpleXMLWriter, StreamingGivesTheBytesOfSavingTheTree) {
    // Zero rows checks that an empty ROWDATA takes the same form in both paths; 3000 rows gives a
    // long output.
    for (int rows : {0, 1, 5, 3000}) {
        EXPECT_EQ(savedAsStream(rows), savedAsTree(rows)) << rows << " rows";
    }
}

// No prolog is expected because writeProlog is never called; a start followed directly by its end
// gives the self-closing form.
TEST(SimpleXMLWriter, ElementWithoutChildrenBecomesTheEmptyForm) {
    TSimpleXML xml;
    std::string result;
    StringOutputSink sink(result);
    SimpleXMLWriter writer(sink, &xml);
    writer.startElement("ROWDATA");
    writer.endElement();
    writer.finish();
    EXPECT_EQ(result, crlfLines({"<ROWDATA/>"}));
}

// Text set before a child starts is discarded; only the leaf keeps its value, and the default
// options indent the child by two spaces.
TEST(SimpleXMLWriter, ValueIsDroppedWhenAChildFollows) {
    TSimpleXML xml;
    std::string result;
    StringOutputSink sink(result);
    SimpleXMLWriter writer(sink, &xml);
    writer.startElement("a");
    writer.value("dropped");
    writer.startElement("b");
    writer.value("kept");
    writer.endElement();
    writer.endElement();
    writer.finish();
    EXPECT_EQ(result, crlfLines({"<a>", "  <b>kept</b>", "</a>"}));
}

TEST(SimpleXMLWriter, FinishClosesEveryOpenElement) {
    // A walk that stops half-way still leaves a well-formed document.
    TSimpleXML xml;
    xml.setOptions(exportOptions());
    std::string result;
    StringOutputSink sink(result);
    SimpleXMLWriter writer(sink, &xml);
    xml.writeProlog(writer);
    writer.startElement("DATAPACKET");
    writer.startElement("ROWDATA");
    writer.startElement("ROW");
    // A 64-bit integer attribute is written as its signed decimal form.
    writer.attribute("A", std::int64_t{-7});
    // depth counts open elements: DATAPACKET, ROWDATA and ROW make 3.
    EXPECT_EQ(writer.depth(), 3);
    writer.finish();
    EXPECT_EQ(writer.depth(), 0);
    EXPECT_EQ(result, crlfLines({kDeclaration, "<DATAPACKET>", "  <ROWDATA>",
                                 R"(    <ROW A="-7"/>)", "  </ROWDATA>", "</DATAPACKET>"}));
}

// With no document, the attribute bytes pass through unchanged, children are not indented, and
// encoding() reports TextTarget::Verbatim.
TEST(SimpleXMLWriter, WriterWithoutDocumentNeitherEncodesNorIndents) {
    std::string result;
    StringOutputSink sink(result);
    SimpleXMLWriter writer(sink, nullptr);
    writer.startElement("a");
    writer.attribute("v", "<&\xE4");
    writer.startElement("b");
    writer.finish();
    EXPECT_EQ(writer.encoding(), TextTarget::Verbatim);
    EXPECT_EQ(result, crlfLines({"<a v=\"<&\xE4\">", "<b/>", "</a>"}));
}

// With sxoDoNotSaveProlog, writeProlog writes nothing, and finish with no element leaves the
// result empty.
TEST(SimpleXMLWriter, PrologIsSkippedWithDoNotSaveProlog) {
    TSimpleXML xml;
    xml.setOptions(TSimpleXMLOptions{O::sxoDoNotSaveProlog});
    std::string result;
    StringOutputSink sink(result);
    SimpleXMLWriter writer(sink, &xml);
    xml.writeProlog(writer);
    writer.finish();
    EXPECT_EQ(result, "");
}

// The writer is destroyed without finish inside the inner block; result stays empty, so
// destruction alone does not flush.
TEST(SimpleXMLWriter, NothingIsWrittenWithoutFinish) {
    TSimpleXML xml;
    std::string result;
    StringOutputSink sink(result);
    {
        SimpleXMLWriter writer(sink, &xml);
        writer.startElement("a");
        writer.endElement();
    }
    EXPECT_EQ(result, "");
}

} // namespace
