/*
 * Tests encodeXmlText in its three modes and the buffered writer XmlOutput. Each table case runs
 * under all modes. None returns the input unchanged. Entity replaces the five markup characters,
 * control bytes and the 0x80–0x9F range with references but leaves 0xA0–0xFF raw; Full also turns
 * those into hex references. Loops over every byte value check these rules as a whole, and
 * XmlOutput must give the same bytes whatever its buffer capacity.
 */
#include "export/xml/xml_output.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

// name becomes the test-name suffix; input is encoded and compared with entity or full, and under
// None with itself.
struct EncodingCase {
    const char* name;
    std::string input;
    std::string entity; // expected under XmlTextEncoding::Entity
    std::string full;   // expected under XmlTextEncoding::Full
};

// The NUL case uses the s suffix so the zero byte stays in the std::string; a plain literal would
// end there. "AlreadyAnEntity" shows that an ampersand is escaped even when it already starts an
// entity.
const EncodingCase kEncodingCases[] = {
    {"Empty", "", "", ""},
    {"PlainAscii", "Schraube M6x20", "Schraube M6x20", "Schraube M6x20"},
    {"DoubleQuote", "a\"b", "a&quot;b", "a&quot;b"},
    {"Ampersand", "a&b", "a&amp;b", "a&amp;b"},
    {"Apostrophe", "a'b", "a&apos;b", "a&apos;b"},
    {"LessThan", "a<b", "a&lt;b", "a&lt;b"},
    {"GreaterThan", "a>b", "a&gt;b", "a&gt;b"},
    {"AllFiveTogether", "<\"&'>", "&lt;&quot;&amp;&apos;&gt;", "&lt;&quot;&amp;&apos;&gt;"},
    {"AlreadyAnEntity", "&amp;", "&amp;amp;", "&amp;amp;"},
    {"UmlautE4", "K\xE4se", "K\xE4se", "K&#xE4;se"},
    {"Byte80IsTheEuroSign", "\x80", "&#8364;", "&#8364;"},
    {"QuotesAndDashOfWindows1252", "\x84x\x93 \x96", "&#8222;x&#8220; &#8211;", "&#8222;x&#8220; &#8211;"},
    {"UndefinedByte9DKeepsItsCode", "\x9D", "&#157;", "&#157;"},
    {"ByteFF", "\xFF", "\xFF", "&#xFF;"},
    {"ByteA0", "\xA0", "\xA0", "&#xA0;"},
    {"Byte7FStays", "\x7F", "\x7F", "\x7F"},
    {"NulBecomesTheReplacementCharacter", "a\0b"s, "a&#65533;b", "a&#65533;b"},
    {"ControlBytesBecomeTheReplacementCharacter", "\x01\x08\x0B\x0C\x1F",
     "&#65533;&#65533;&#65533;&#65533;&#65533;", "&#65533;&#65533;&#65533;&#65533;&#65533;"},
    {"TabCrLfBecomeReferences", "a\tb\rc\nd", "a&#9;b&#13;c&#10;d", "a&#9;b&#13;c&#10;d"},
    {"HighByteNextToEntity", "\xE4&\xF6", "\xE4&amp;\xF6", "&#xE4;&amp;&#xF6;"},
    {"MarkupAtBothEnds", "<x>", "&lt;x&gt;", "&lt;x&gt;"},
};

class XmlTextEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(XmlTextEncodingTest, EntityEncoding) {
    EXPECT_EQ(encodeXmlText(GetParam().input, XmlTextEncoding::Entity), GetParam().entity);
}

TEST_P(XmlTextEncodingTest, FullEncoding) {
    EXPECT_EQ(encodeXmlText(GetParam().input, XmlTextEncoding::Full), GetParam().full);
}

TEST_P(XmlTextEncodingTest, NoEncodingWritesTheBytesAsTheyAre) {
    EXPECT_EQ(encodeXmlText(GetParam().input, XmlTextEncoding::None), GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Bytes, XmlTextEncodingTest, testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers all 96 bytes from 0xA0 to 0xFF; %02X gives two uppercase hex digits, so 0xE4 must yield
// "&#xE4;". Entity mode leaves these bytes raw, as the table shows.
TEST(XmlTextEncoding, EveryByteFromA0BecomesItsUpperCaseHexReferenceUnderFullEncoding) {
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "&#x%02X;", byte);
        EXPECT_EQ(encodeXmlText(std::string(1, static_cast<char>(byte)), XmlTextEncoding::Full),
                  hex)
            << "byte " << byte;
    }
}

// The packet declared ISO-8859-1 but carried the Windows-1252 bytes 0x80-0x9F,
// so a parser read the euro sign and the typographic quotes as C1 controls.
TEST(XmlTextEncoding, Windows1252AdditionsAreWrittenAsTheirCharacters) {
    // These bytes give decimal references, the same under Entity and Full; some keep their own
    // code, as 0x81 gives "&#129;".
    const std::pair<int, const char*> cases[] = {
        {0x80, "&#8364;"}, {0x81, "&#129;"},  {0x82, "&#8218;"}, {0x8A, "&#352;"},
        {0x8D, "&#141;"},  {0x8F, "&#143;"},  {0x90, "&#144;"},  {0x91, "&#8216;"},
        {0x94, "&#8221;"}, {0x97, "&#8212;"}, {0x99, "&#8482;"}, {0x9D, "&#157;"},
        {0x9F, "&#376;"},
    };
    for (const auto& [byte, reference] : cases) {
        for (XmlTextEncoding encoding : {XmlTextEncoding::Entity, XmlTextEncoding::Full})
            EXPECT_EQ(encodeXmlText(std::string(1, static_cast<char>(byte)), encoding), reference)
                << "byte " << byte;
    }
}

// Control bytes passed through raw, and every XML parser rejected the file.
TEST(XmlTextEncoding, NoEncodedTextHoldsAByteAParserRejectsOrReadsOtherwise) {
    // Builds one string holding all 256 byte values and encodes it under both escaping modes.
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    for (XmlTextEncoding encoding : {XmlTextEncoding::Entity, XmlTextEncoding::Full}) {
        const std::string encoded = encodeXmlText(every, encoding);
        for (const unsigned char c : encoded) {
            // No raw byte below 0x20 or from 0x80 to 0x9F may remain after encoding.
            EXPECT_FALSE(c < 0x20 || (c >= 0x80 && c <= 0x9F))
                << "raw byte " << static_cast<int>(c) << " under encoding "
                << static_cast<int>(encoding);
            // Only < and the double quote are checked here; & and ; appear legitimately inside the
            // references.
            EXPECT_TRUE(c != '<' && c != '"') << "raw markup under encoding "
                                             << static_cast<int>(encoding);
        }
    }
}

// A text of every byte value, several times, so that entities and character
// references fall across every position of a small buffer.
std::string allBytes(int repeats) {
    std::string text;
    for (int r = 0; r < repeats; ++r) {
        for (int byte = 0; byte < 256; ++byte)
            text += static_cast<char>(byte);
    }
    return text;
}

// The encoded text sits between a plain "<" and ">" followed by its first 40 bytes unencoded;
// capacity sets XmlOutput's buffer size, and flush must run before result is read.
std::string throughBuffer(std::string_view text, XmlTextEncoding encoding, std::size_t capacity) {
    std::string result;
    StringOutputSink sink(result);
    XmlOutput output(sink, capacity);
    output.append("<");
    output.appendEncoded(text, encoding);
    output.append(text.substr(0, 40)); // a plain piece larger than the smallest buffer
    output.append('>');
    output.flush();
    return result;
}

// Three rounds of all bytes give 768 input bytes. A 1 << 20 buffer gives the reference output, and
// the odd capacities 17 and 23 make references fall across buffer ends at shifting positions.
TEST(XmlOutput, BufferSizeDoesNotChangeTheOutput) {
    const std::string text = allBytes(3);
    for (XmlTextEncoding encoding :
         {XmlTextEncoding::None, XmlTextEncoding::Entity, XmlTextEncoding::Full}) {
        const std::string expected = throughBuffer(text, encoding, 1 << 20);
        for (std::size_t capacity : {16, 17, 23, 64, 1000}) {
            EXPECT_EQ(throughBuffer(text, encoding, capacity), expected)
                << "capacity " << capacity << ", encoding " << static_cast<int>(encoding);
        }
    }
}

} // namespace
