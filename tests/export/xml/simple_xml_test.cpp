/*
 * Tests TSimpleXML's in-memory document: its default options and indent string, the XML
 * declaration that the first save adds to the prolog, indentation, which texts each encode option
 * escapes, and the operations on elements, attributes and streams. Most tests build a tree through
 * root(), items() and properties(), then compare saveToString with lines joined by crlfLines, so
 * every expected line ends in CR LF. Parameterised suites take each instance's name from the
 * case's name field.
 */
#include "export/xml/simple_xml.h"
#include "export/xml/simple_xml_error.h"
#include "xml_test_support.h"

#include <climits>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using xmltest::crlfLines;
using O = TSimpleXMLOption;

// The declaration a save writes by default; its length is pinned at 43 bytes below.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="iso-8859-1"?>)";

// a document with a named root "a" holding b (with a child c) and d
void buildNested(TSimpleXML& xml) {
    xml.root().setName("a");
    // add returns the new child by reference, so grandchildren can be added through it directly.
    TSimpleXMLElemClassic& b = xml.root().items().add("b");
    b.items().add("c").setValue("v");
    xml.root().items().add("d");
}

// --- Defaults and the declaration --------------------------------------------

TEST(SimpleXMLDocument, DefaultsAreIndentEncodeValueEncodeEntityAndTwoSpaces) {
    TSimpleXML xml;
    // The defaults leave sxoAutoCreate and sxoDoNotSaveProlog unset.
    EXPECT_EQ(xml.options(),
              (TSimpleXMLOptions{O::sxoAutoIndent, O::sxoAutoEncodeValue, O::sxoAutoEncodeEntity}));
    EXPECT_EQ(xml.indentString(), "  ");
    EXPECT_EQ(xml.root().name(), "");
    EXPECT_EQ(xml.root().parent(), nullptr);
    // The root has no parent element, but it still points back to its document.
    EXPECT_EQ(xml.root().simpleXML(), &xml);
    // The prolog stays empty until the first save.
    EXPECT_EQ(xml.prolog().count(), 0);
}

TEST(SimpleXMLDocument, OptionsOccupyBitsZeroToFourInTheirOrder) {
    const O options[] = {O::sxoAutoCreate, O::sxoAutoIndent, O::sxoAutoEncodeValue,
                         O::sxoAutoEncodeEntity, O::sxoDoNotSaveProlog};
    // Option k maps to bit k of bits(): sxoAutoCreate is 1, sxoAutoIndent 2, sxoAutoEncodeValue 4,
    // sxoAutoEncodeEntity 8 and sxoDoNotSaveProlog 16.
    for (int bit = 0; bit < 5; ++bit)
        EXPECT_EQ(TSimpleXMLOptions{options[bit]}.bits(), 1 << bit);
}

TEST(SimpleXMLDocument, NamedRootAloneIsTheDeclarationAndAnEmptyElement) {
    TSimpleXML xml;
    xml.root().setName("DATAPACKET");
    // The root has neither children nor a value, so it is written in the empty-element form.
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, "<DATAPACKET/>"}));
    EXPECT_EQ(std::string(kDeclaration).size(), 43u);
}

TEST(SimpleXMLDocument, UnnamedEmptyRootWritesOnlyTheDeclaration) {
    TSimpleXML xml;
    // An unnamed element writes no tag, so the declaration line is the whole output.
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration}));
}

TEST(SimpleXMLDocument, DeclarationIsCreatedByTheFirstSaveAndKept) {
    TSimpleXML xml;
    xml.root().setName("r");
    // Saving changes the document: it inserts a header element named "xml" into the prolog.
    const std::string first = xml.saveToString();
    ASSERT_EQ(xml.prolog().count(), 1);
    TSimpleXMLElemHeader* header = xml.prolog().header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->name(), "xml");
    EXPECT_EQ(xml.saveToString(), first);
    EXPECT_EQ(xml.prolog().count(), 1);
    // The second save reuses the same header object instead of replacing it.
    EXPECT_EQ(xml.prolog().header(), header);
}

struct DeclarationCase {
    const char* name;
    std::string version;
    std::string encoding;
    bool standalone;
    std::string expected;
};

class SimpleXMLDeclarationTest : public testing::TestWithParam<DeclarationCase> {};

TEST_P(SimpleXMLDeclarationTest, WritesTheFieldsAsTheyStand) {
    TSimpleXML xml;
    // The header is added before any save, so the save writes this one and creates no default.
    auto header = std::make_unique<TSimpleXMLElemHeader>();
    header->setVersion(GetParam().version);
    header->setEncoding(GetParam().encoding);
    header->setStandalone(GetParam().standalone);
    xml.prolog().add(std::move(header));
    xml.root().setName("r");
    EXPECT_EQ(xml.saveToString(), crlfLines({GetParam().expected, "<r/>"}));
    EXPECT_EQ(xml.prolog().count(), 1) << "a declaration present is not added again";
}

// Per these cases, an empty encoding drops that attribute, and standalone="yes" appears only when
// the flag is set. Version and encoding are written raw even though the default encode options are
// on.
INSTANTIATE_TEST_SUITE_P(
    Fields, SimpleXMLDeclarationTest,
    testing::Values(
        DeclarationCase{"Defaults", "1.0", "iso-8859-1", false, std::string(kDeclaration)},
        DeclarationCase{"NoEncoding", "1.0", "", false, R"(<?xml version="1.0"?>)"},
        DeclarationCase{"Standalone", "1.0", "iso-8859-1", true,
                        R"(<?xml version="1.0" encoding="iso-8859-1" standalone="yes"?>)"},
        DeclarationCase{"FieldsAreNotEncoded", "1<1", "a&b", false,
                        R"(<?xml version="1<1" encoding="a&b"?>)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimpleXMLDocument, DoNotSaveProlog) {
    TSimpleXML xml;
    // setOptions replaces the whole set, so both encode options are dropped here as well.
    xml.setOptions(TSimpleXMLOptions{O::sxoAutoIndent, O::sxoDoNotSaveProlog});
    xml.root().setName("r");
    EXPECT_EQ(xml.saveToString(), crlfLines({"<r/>"}));
    EXPECT_EQ(xml.prolog().count(), 0) << "no declaration is created when the prolog is not saved";
}

// --- Indentation -------------------------------------------------------------

struct IndentCase {
    const char* name;
    TSimpleXMLOptions options;
    std::string indentString; // assigned after the defaults
    std::string expected;     // without the declaration
};

class SimpleXMLIndentTest : public testing::TestWithParam<IndentCase> {};

// The expected text starts after the declaration line, which is never indented.
TEST_P(SimpleXMLIndentTest, LinesOfANestedDocument) {
    TSimpleXML xml;
    xml.setOptions(GetParam().options);
    xml.setIndentString(GetParam().indentString);
    buildNested(xml);
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration}) + GetParam().expected);
}

// Each level of depth repeats the indent string once, so c at depth 2 with " \t" gets " \t \t". "
// x" is rejected on assignment (see the next test), which leaves the default two spaces in place.
INSTANTIATE_TEST_SUITE_P(
    Options, SimpleXMLIndentTest,
    testing::Values(
        IndentCase{"TwoSpaces",
                   {O::sxoAutoIndent},
                   "  ",
                   crlfLines({"<a>", "  <b>", "    <c>v</c>", "  </b>", "  <d/>", "</a>"})},
        IndentCase{"OneTab",
                   {O::sxoAutoIndent},
                   "\t",
                   crlfLines({"<a>", "\t<b>", "\t\t<c>v</c>", "\t</b>", "\t<d/>", "</a>"})},
        IndentCase{"SpaceAndTab",
                   {O::sxoAutoIndent},
                   " \t",
                   crlfLines({"<a>", " \t<b>", " \t \t<c>v</c>", " \t</b>", " \t<d/>", "</a>"})},
        IndentCase{"EmptyIndentString",
                   {O::sxoAutoIndent},
                   "",
                   crlfLines({"<a>", "<b>", "<c>v</c>", "</b>", "<d/>", "</a>"})},
        IndentCase{"AutoIndentAbsent",
                   {},
                   "  ",
                   crlfLines({"<a>", "<b>", "<c>v</c>", "</b>", "<d/>", "</a>"})},
        IndentCase{"LetterInIndentIsIgnored",
                   {O::sxoAutoIndent},
                   " x",
                   crlfLines({"<a>", "  <b>", "    <c>v</c>", "  </b>", "  <d/>", "</a>"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimpleXMLDocument, RejectedIndentStringKeepsThePreviousOne) {
    TSimpleXML xml;
    xml.setIndentString("\t");
    // Going by these cases and the one above, only strings of spaces and tabs are accepted. Any
    // other character, a line feed or a carriage return included, makes the assignment a no-op.
    for (const char* rejected : {"x", " \n", "\t.", "\r"}) {
        xml.setIndentString(rejected);
        EXPECT_EQ(xml.indentString(), "\t") << "after assigning \"" << rejected << "\"";
    }
    // The empty string counts as valid and replaces the tab.
    xml.setIndentString("");
    EXPECT_EQ(xml.indentString(), "");
}

TEST(SimpleXMLDocument, UnnamedElementWritesNoTagButIndentsItsChildren) {
    TSimpleXML xml; // the root stays unnamed
    xml.root().properties().add("lost", "1");
    xml.root().setValue("lost too");
    // The unnamed root's attribute and value are dropped from the output, yet its children are
    // still indented one level, as if the root's tag were there.
    xml.root().items().add("a").items().add("b");
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, "  <a>", "    <b/>", "  </a>"}));
}

// --- Elements, values and attributes -----------------------------------------

TEST(SimpleXMLElement, EmptyValueGivesTheEmptyElementFormEvenWithAttributes) {
    TSimpleXML xml;
    xml.root().setName("ROW");
    xml.root().properties().add("A", "1");
    xml.root().properties().add("B", "");
    // An attribute with an empty value is still written as B="". The element's own empty value
    // keeps the self-closing form.
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, R"(<ROW A="1" B=""/>)"}));
}

TEST(SimpleXMLElement, ValueIsWrittenOnTheOpeningTagsLine) {
    TSimpleXML xml;
    xml.root().setName("p");
    xml.root().properties().add("k", "1");
    xml.root().setValue("text");
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, R"(<p k="1">text</p>)"}));
}

TEST(SimpleXMLElement, ValueIsNotWrittenWhenTheElementHasChildren) {
    TSimpleXML xml;
    xml.root().setName("p");
    xml.root().setValue("hidden");
    // Once the element has a child, its value "hidden" is left out of the output.
    xml.root().items().add("c");
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, "<p>", "  <c/>", "</p>"}));
}

TEST(SimpleXMLElement, DuplicateAttributeAndChildNamesAreKeptInOrder) {
    TSimpleXML xml;
    xml.root().setName("r");
    xml.root().properties().add("X", "1");
    xml.root().properties().add("Y", "2");
    xml.root().properties().add("X", "3");
    xml.root().items().add("c");
    xml.root().items().add("c").setValue("2");
    // Attributes and children are written in the order they were added. Repeating a name neither
    // merges nor replaces the earlier entry.
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, R"(<r X="1" Y="2" X="3">)", "  <c/>",
                                             "  <c>2</c>", "</r>"}));
}

TEST(SimpleXMLElement, NamespacePrefixesAreWrittenBeforeTheNames) {
    TSimpleXML xml;
    xml.root().setName("r");
    xml.root().setNameSpace("ns");
    // add returns a handle to the new attribute, on which the namespace can be set.
    xml.root().properties().add("a", "1").setNameSpace("p");
    xml.root().items().add("c");
    // fullName joins the namespace and the name with a colon, and the closing tag uses the full
    // name as well.
    EXPECT_EQ(xml.root().fullName(), "ns:r");
    EXPECT_EQ(xml.root().properties().item(0).fullName(), "p:a");
    EXPECT_EQ(xml.saveToString(),
              crlfLines({kDeclaration, R"(<ns:r p:a="1">)", "  <c/>", "</ns:r>"}));
}

// Line breaks inside attribute values were written raw, and every parser
// read them back as blanks.
TEST(SimpleXMLElement, LineBreaksInsideEncodedValuesAreWrittenAsReferences) {
    TSimpleXML xml;
    xml.root().setName("r");
    // With the default options, CR becomes &#13; and LF becomes &#10;, both in the attribute and
    // in the element's value.
    xml.root().properties().add("a", "1\r\n2");
    xml.root().setValue("x\ny");
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, "<r a=\"1&#13;&#10;2\">x&#10;y</r>"}));
    // Only sxoAutoIndent is set here, so neither encode option is active.
    xml.setOptions({TSimpleXMLOption::sxoAutoIndent});
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, "<r a=\"1\r\n2\">x\ny</r>"}))
        << "without an encoding option every byte is written as it is";
}

// Which texts each encoding option touches: element names and values and
// attribute values are encoded; attribute names never.
struct DocumentEncodingCase {
    const char* name;
    TSimpleXMLOptions options;
    std::string expected;
};

class SimpleXMLEncodingTest : public testing::TestWithParam<DocumentEncodingCase> {};

TEST_P(SimpleXMLEncodingTest, TextsOfTheTree) {
    TSimpleXML xml;
    xml.setOptions(GetParam().options);
    // \xE4 is a byte above 0x7F, which shows how the options treat bytes outside ASCII.
    xml.root().setName("r&\xE4");
    xml.root().properties().add("n<\xE4", "<\xE4\"'&>");
    xml.root().setValue("\xE4<");
    EXPECT_EQ(xml.saveToString(), GetParam().expected);
}

// By these expectations, sxoAutoEncodeValue escapes the five markup characters and writes bytes
// above 0x7F as &#xE4;. sxoAutoEncodeEntity escapes only the markup characters and leaves high
// bytes raw. With both options set, the output equals EncodeValue alone. The element name is
// escaped in both tags, but the attribute name n<\xE4 stays raw under every option.
INSTANTIATE_TEST_SUITE_P(
    Options, SimpleXMLEncodingTest,
    testing::Values(
        DocumentEncodingCase{
            "EncodeValue",
            {O::sxoAutoEncodeValue},
            crlfLines({kDeclaration, "<r&amp;&#xE4; n<\xE4=\"&lt;&#xE4;&quot;&apos;&amp;&gt;\">"
                                     "&#xE4;&lt;</r&amp;&#xE4;>"})},
        DocumentEncodingCase{
            "EncodeValueWinsOverEncodeEntity",
            {O::sxoAutoEncodeValue, O::sxoAutoEncodeEntity},
            crlfLines({kDeclaration, "<r&amp;&#xE4; n<\xE4=\"&lt;&#xE4;&quot;&apos;&amp;&gt;\">"
                                     "&#xE4;&lt;</r&amp;&#xE4;>"})},
        DocumentEncodingCase{
            "EncodeEntity",
            {O::sxoAutoEncodeEntity},
            crlfLines(
                {kDeclaration,
                 "<r&amp;\xE4 n<\xE4=\"&lt;\xE4&quot;&apos;&amp;&gt;\">\xE4&lt;</r&amp;\xE4>"})},
        DocumentEncodingCase{
            "NoEncoding",
            {},
            crlfLines({kDeclaration, "<r&\xE4 n<\xE4=\"<\xE4\"'&>\">\xE4<</r&\xE4>"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimpleXMLElement, ElementWithoutDocumentIsNeitherEncodedNorIndented) {
    TSimpleXMLElemClassic element;
    element.setName("a");
    element.properties().add("v", "<\xE4");
    element.items().add("b").setValue("&");
    EXPECT_EQ(element.simpleXML(), nullptr);
    // An element outside any document has no options, so nothing is escaped and even the child b
    // is written without indentation.
    EXPECT_EQ(element.saveToString(), crlfLines({"<a v=\"<\xE4\">", "<b>&</b>", "</a>"}));
}

TEST(SimpleXMLElement, SubtreeSavedWithAPrefixUsesItsDocumentsSettings) {
    TSimpleXML xml;
    buildNested(xml);
    TSimpleXMLElem& b = xml.root().items().item(0);
    EXPECT_EQ(b.simpleXML(), &xml);
    std::ostringstream stream;
    // The prefix comes before every line, ahead of any indentation. Depth counts from the saved
    // element, so b has no indent and c has one level.
    b.saveToStream(stream, "--");
    EXPECT_EQ(stream.str(), crlfLines({"--<b>", "--  <c>v</c>", "--</b>"}));
}

// --- The element's operations ------------------------------------------------

TEST(SimpleXMLElement, SetNameIgnoresTheEmptyNameAndTheCurrentName) {
    TSimpleXML xml;
    TSimpleXMLElemClassic& child = xml.root().items().add("old");
    // Assigning an empty name is ignored, and so is assigning the current name; only a different,
    // non-empty name takes effect.
    child.setName("");
    EXPECT_EQ(child.name(), "old");
    child.setName("old");
    EXPECT_EQ(child.name(), "old");
    child.setName("new");
    EXPECT_EQ(child.name(), "new");
    EXPECT_EQ(xml.root().items().item(0).name(), "new");
}

TEST(SimpleXMLElement, ClearDestroysChildrenAndAttributesButKeepsNameAndValue) {
    TSimpleXML xml;
    buildNested(xml);
    xml.root().properties().add("k", "v");
    xml.root().setValue("text");
    // clear removes the children and the attributes but keeps the name and the value. The value is
    // then written, because the element has no children left.
    xml.root().clear();
    EXPECT_EQ(xml.root().items().count(), 0);
    EXPECT_EQ(xml.root().properties().count(), 0);
    EXPECT_EQ(xml.root().name(), "a");
    EXPECT_EQ(xml.saveToString(), crlfLines({kDeclaration, "<a>text</a>"}));
}

TEST(SimpleXMLElement, ChildrenKnowTheirParentAndDocument) {
    TSimpleXML xml;
    buildNested(xml);
    TSimpleXMLElem& b = xml.root().items().item(0);
    TSimpleXMLElem& c = b.items().item(0);
    EXPECT_EQ(b.parent(), &xml.root());
    EXPECT_EQ(c.parent(), &b);
    EXPECT_EQ(c.simpleXML(), &xml);
    // Both collections point back to the element that owns them.
    EXPECT_EQ(&b.items().owner(), &b);
    EXPECT_EQ(&b.properties().owner(), &b);
}

TEST(SimpleXMLElement, AssignCopiesTheWholeSubtree) {
    TSimpleXML source;
    buildNested(source);
    source.root().properties().add("k", "v").setNameSpace("p");
    TSimpleXML copy;
    // Assigning onto the root replaces its existing child "gone" instead of merging with it, as
    // the equal saves show.
    copy.root().items().add("gone");
    copy.root().assign(source.root());
    EXPECT_EQ(copy.saveToString(), source.saveToString());
    // Clearing the source afterwards leaves the copy's two children in place, so assign makes a
    // deep copy.
    source.root().items().clear();
    EXPECT_EQ(copy.root().items().count(), 2) << "the copy does not share the source's children";
}

// --- Attributes --------------------------------------------------------------

struct IntegerCase {
    const char* name;
    std::int64_t value;
    const char* text;
};

class SimpleXMLIntegerAttributeTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(SimpleXMLIntegerAttributeTest, DecimalTextWithoutGrouping) {
    TSimpleXMLElemClassic element;
    // The integer overload stores the decimal text. The returned prop is a handle to the stored
    // attribute.
    TSimpleXMLProp prop = element.properties().add("WIDTH", GetParam().value);
    EXPECT_EQ(prop.value(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimpleXMLIntegerAttributeTest,
    testing::Values(IntegerCase{"Zero", 0, "0"}, IntegerCase{"Width", 100, "100"},
                    IntegerCase{"Negative", -42, "-42"}, IntegerCase{"Million", 1000000, "1000000"},
                    IntegerCase{"Largest", INT64_MAX, "9223372036854775807"},
                    IntegerCase{"Smallest", INT64_MIN, "-9223372036854775808"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimpleXMLProps, ValuesOfEveryLengthSurviveUnchanged) {
    TSimpleXMLElemClassic element;
    std::vector<std::string> values;
    // The lengths sit on both sides of 15, 16 and 32. Each value also ends in a NUL and a byte
    // above 0x7F, so the stored value must keep its full length rather than stop at the NUL.
    for (std::size_t length : {0, 1, 14, 15, 16, 17, 33, 300})
        values.push_back(std::string(length, 'x') + std::string("\0\xE4", 2));
    for (const std::string& value : values)
        element.properties().add("v", value);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(element.properties().valueAt(static_cast<int>(i)), values[i]) << "value " << i;
}

TEST(SimpleXMLProps, SetValueAndSetNameChangeOneAttribute) {
    TSimpleXMLElemClassic element;
    element.properties().add("a", "1");
    TSimpleXMLProp b = element.properties().add("b", "a value longer than fifteen");
    // The argument is read from the very value it replaces, and the result must still be the text
    // after the first two characters.
    b.setValue(b.value().substr(2)); // a view into the value being replaced
    b.setName("B");
    EXPECT_EQ(element.properties().item(1).value(), "value longer than fifteen");
    EXPECT_EQ(element.properties().item(1).name(), "B");
    EXPECT_EQ(element.properties().item(0).value(), "1");
    // A prop handle's parent is the attribute collection, not the element.
    EXPECT_EQ(&b.parent(), &element.properties());
}

TEST(SimpleXMLProps, ClearRemovesEveryAttribute) {
    TSimpleXMLElemClassic element;
    element.setName("e");
    element.properties().add("a", "1");
    element.properties().add("b", "2");
    element.properties().clear();
    EXPECT_EQ(element.properties().count(), 0);
    // With no attributes left, the element goes back to the bare empty-element form.
    EXPECT_EQ(element.saveToString(), crlfLines({"<e/>"}));
}

TEST(SimpleXMLProps, LookupByNameCreatesOnlyWithAutoCreate) {
    TSimpleXML xml;
    TSimpleXMLProps& props = xml.root().properties();
    props.add("a", "1");
    // itemNamed gives an optional; a missing name gives an empty result and adds nothing.
    EXPECT_EQ(props.itemNamed("a")->value(), "1");
    EXPECT_FALSE(props.itemNamed("b").has_value());
    EXPECT_EQ(props.count(), 1);
    // With sxoAutoCreate set, looking up a missing name adds an attribute with an empty value, so
    // the count rises to 2.
    xml.setOptions(TSimpleXMLOptions{O::sxoAutoCreate});
    std::optional<TSimpleXMLProp> created = props.itemNamed("b");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->value(), "");
    EXPECT_EQ(props.count(), 2);
}

// --- Streams -----------------------------------------------------------------

TEST(SimpleXMLDocument, SaveToStreamWritesAtTheStreamsPosition) {
    TSimpleXML xml;
    xml.root().setName("r");
    std::ostringstream stream;
    stream << "before|";
    xml.saveToStream(stream);
    // The save writes at the stream's current position, after the earlier text, without rewinding
    // or truncating.
    EXPECT_EQ(stream.str(), "before|" + crlfLines({kDeclaration, "<r/>"}));
}

TEST(SimpleXMLDocument, StreamThatFailsRaisesStreamWriteError) {
    TSimpleXML xml;
    xml.root().setName("r");
    std::ostringstream stream;
    // failbit is set beforehand, so every write fails and saveToStream must report it with
    // ESimpleXMLError.
    stream.setstate(std::ios::failbit);
    EXPECT_THROW(xml.saveToStream(stream), ESimpleXMLError);
}

// The data-packet shape of the XML export, with its options.
TEST(SimpleXMLDocument, DataPacketLayout) {
    TSimpleXML xml;
    // These options include entity encoding and automatic creation but not value encoding.
    xml.setOptions(TSimpleXMLOptions{O::sxoAutoCreate, O::sxoAutoIndent, O::sxoAutoEncodeEntity});
    TSimpleXMLElemClassic& root = xml.root();
    root.setName("DATAPACKET");
    root.properties().add("Version", "1.0");
    TSimpleXMLElemClassic& fields = root.items().add("METADATA").items().add("FIELDS");
    TSimpleXMLElemClassic& field = fields.items().add("FIELD");
    field.properties().add("ATTRNAME", "BBN");
    field.properties().add("FIELDTYPE", "String");
    // The int64_t overload writes WIDTH as plain decimal text.
    field.properties().add("WIDTH", std::int64_t{100});
    // ROWDATA has no rows, so it is written as <ROWDATA/>.
    root.items().add("ROWDATA");
    EXPECT_EQ(
        xml.saveToString(),
        crlfLines({kDeclaration, R"(<DATAPACKET Version="1.0">)", "  <METADATA>", "    <FIELDS>",
                   R"(      <FIELD ATTRNAME="BBN" FIELDTYPE="String" WIDTH="100"/>)",
                   "    </FIELDS>", "  </METADATA>", "  <ROWDATA/>", "</DATAPACKET>"}));
}

} // namespace
