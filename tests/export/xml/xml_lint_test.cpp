// Lets a real XML parser (xmllint) read what the writer produces.
#include "export/xml/simple_xml.h"
#include "xml_test_support.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using O = TSimpleXMLOption;
using xmltest::TempDir;

constexpr const char* kXmlLint = "/usr/bin/xmllint";

using xmltest::CommandResult;

// Runs xmllint with arguments (each single-quoted) and collects stdout and stderr.
CommandResult runXmlLint(const std::vector<std::string>& arguments) {
    std::string command = kXmlLint;
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    return xmltest::runCommand(command);
}

// The value of attribute name of the first ROW, as the parser reads it (UTF-8).
std::string parsedRowAttribute(const std::string& file, const std::string& name) {
    CommandResult result = runXmlLint({"--xpath", "string(//ROW[1]/@" + name + ")", file});
    if (!result.output.empty() && result.output.back() == '\n')
        result.output.pop_back();
    return result.output;
}

// A tab, a line feed, a CR, the euro sign and the typographic quotes and dash
// of Windows-1252, the control byte 0x01 and the undefined byte 0x9D.
const std::string kTraps = "a\tb\nc\r\x80 \x84x\x93 \x96 \x01 \x9D _x0041_";
// kTraps as a parser must read it, in UTF-8: 0x01 cannot be carried by XML 1.0
// and reads as U+FFFD, 0x9D as U+009D.
const std::string kTrapsRead = "a\tb\nc\r\xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C \xE2\x80\x93 "
                               "\xEF\xBF\xBD \xC2\x9D _x0041_";

class XmlLintTest : public testing::Test {
protected:
    void SetUp() override {
        if (::access(kXmlLint, X_OK) != 0)
            GTEST_SKIP() << kXmlLint << " is not installed (package libxml2-utils)";
    }

    // A data packet whose row holds every character that needs care.
    void buildPacket(TSimpleXML& xml) {
        TSimpleXMLElemClassic& root = xml.root();
        root.setName("DATAPACKET");
        root.properties().add("Version", "1.0");
        TSimpleXMLElemClassic& fields = root.items().add("METADATA").items().add("FIELDS");
        fields.items().add("FIELD").properties().add("ATTRNAME", "BEZEICHNUNG");
        TSimpleXMLElemClassic& rowData = root.items().add("ROWDATA");
        TSimpleXMLElemClassic& row = rowData.items().add("ROW");
        row.properties().add("MARKUP", "a&b <c> \"d\" 'e'");
        row.properties().add("UMLAUT", "K\xE4se \xFC\xDF");
        row.properties().add("EMPTY", "");
        row.properties().add("TRAPS", kTraps);
        rowData.items().add("ROW").setValue("text & <value> \xE4");
        rowData.items().add("ROW").setValue(kTraps);
    }

    TempDir m_dir;
};

TEST_F(XmlLintTest, ExportOptionsGiveAWellFormedPacketThatReadsBack) {
    TSimpleXML xml;
    xml.setOptions(TSimpleXMLOptions{O::sxoAutoCreate, O::sxoAutoIndent, O::sxoAutoEncodeEntity});
    buildPacket(xml);
    const std::string file = m_dir.file("packet.xml");
    xml.saveToFile(file);
    CommandResult lint = runXmlLint({"--noout", file});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(parsedRowAttribute(file, "MARKUP"), "a&b <c> \"d\" 'e'");
    EXPECT_EQ(parsedRowAttribute(file, "UMLAUT"), "K\xC3\xA4se \xC3\xBC\xC3\x9F")
        << "bytes of the 8-bit code page are read as ISO-8859-1, as declared";
    EXPECT_EQ(parsedRowAttribute(file, "EMPTY"), "");
    EXPECT_EQ(parsedRowAttribute(file, "TRAPS"), kTrapsRead);
    CommandResult text = runXmlLint({"--xpath", "string(//ROW[3])", file});
    EXPECT_EQ(text.output, kTrapsRead + "\n") << "element text keeps its CR too";
}

TEST_F(XmlLintTest, FullEncodingGivesTheSameCharacters) {
    TSimpleXML xml; // default options: full encoding
    buildPacket(xml);
    const std::string file = m_dir.file("full.xml");
    xml.saveToFile(file);
    CommandResult lint = runXmlLint({"--noout", file});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(parsedRowAttribute(file, "UMLAUT"), "K\xC3\xA4se \xC3\xBC\xC3\x9F");
    EXPECT_EQ(parsedRowAttribute(file, "TRAPS"), kTrapsRead);
}

struct LayoutCase {
    const char* name;
    TSimpleXMLOptions options;
    const char* indent;
};

class XmlLintLayoutTest : public XmlLintTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(XmlLintLayoutTest, WellFormed) {
    TSimpleXML xml;
    xml.setOptions(GetParam().options);
    xml.setIndentString(GetParam().indent);
    buildPacket(xml);
    const std::string file = m_dir.file("layout.xml");
    xml.saveToFile(file);
    CommandResult lint = runXmlLint({"--noout", file});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

INSTANTIATE_TEST_SUITE_P(
    Options, XmlLintLayoutTest,
    testing::Values(LayoutCase{"TabIndent", {O::sxoAutoIndent, O::sxoAutoEncodeEntity}, "\t"},
                    LayoutCase{"NoIndent", {O::sxoAutoEncodeValue}, "  "},
                    LayoutCase{"NoProlog",
                               {O::sxoAutoIndent, O::sxoDoNotSaveProlog, O::sxoAutoEncodeValue},
                               "  "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
