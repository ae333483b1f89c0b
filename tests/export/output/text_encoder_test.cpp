#include "base/windows1252.h"
#include "export/output/output_buffer.h"
#include "export/output/text_encoder.h"
#include "xml/xml_test_support.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::string_literals;
using T = TextTarget;

struct EncodingCase {
    const char* name;
    TextTarget target;
    std::string input;
    std::string expected;
};

// Every byte class under every target: ASCII, the markup characters, TAB LF
// CR, NUL and the other controls, DEL, 0x80-0x9F with the undefined bytes,
// 0xA0-0xFF.
const EncodingCase kCases[] = {
    // The XML data packet (declared ISO-8859-1).
    {"PacketEmpty", T::XmlPacket, "", ""},
    {"PacketPlainAscii", T::XmlPacket, "Schraube M6x20", "Schraube M6x20"},
    {"PacketDoubleQuote", T::XmlPacket, "a\"b", "a&quot;b"},
    {"PacketAmpersand", T::XmlPacket, "a&b", "a&amp;b"},
    {"PacketApostrophe", T::XmlPacket, "a'b", "a&apos;b"},
    {"PacketLessThan", T::XmlPacket, "a<b", "a&lt;b"},
    {"PacketGreaterThan", T::XmlPacket, "a>b", "a&gt;b"},
    {"PacketMarkup", T::XmlPacket, "<\"&'>", "&lt;&quot;&amp;&apos;&gt;"},
    {"PacketAlreadyAnEntity", T::XmlPacket, "&amp;", "&amp;amp;"},
    {"PacketMarkupAtBothEnds", T::XmlPacket, "<x>", "&lt;x&gt;"},
    {"PacketTabCrLf", T::XmlPacket, "a\tb\rc\nd", "a&#9;b&#13;c&#10;d"},
    {"PacketNul", T::XmlPacket, "a\0b"s, "a&#65533;b"},
    {"PacketControls", T::XmlPacket, "\x01\x08\x0B\x0C\x1F",
     "&#65533;&#65533;&#65533;&#65533;&#65533;"},
    {"PacketDelKept", T::XmlPacket, "\x7F", "\x7F"},
    {"PacketRtfMarkupKept", T::XmlPacket, "\\{}", "\\{}"},
    {"PacketEuro", T::XmlPacket, "\x80", "&#8364;"},
    {"PacketQuotesAndDash", T::XmlPacket, "\x84x\x93 \x96", "&#8222;x&#8220; &#8211;"},
    {"PacketUndefinedBytesKeepTheirCode", T::XmlPacket, "\x81\x8D\x8F\x90\x9D",
     "&#129;&#141;&#143;&#144;&#157;"},
    {"PacketLatin1Kept", T::XmlPacket, "K\xE4se \xA0\xFF", "K\xE4se \xA0\xFF"},
    {"PacketHighByteNextToEntity", T::XmlPacket, "\xE4&\xF6", "\xE4&amp;\xF6"},
    // The same with 0xA0-0xFF as references.
    {"FullPlainAscii", T::XmlPacketFull, "Schraube M6x20", "Schraube M6x20"},
    {"FullMarkup", T::XmlPacketFull, "<\"&'>", "&lt;&quot;&amp;&apos;&gt;"},
    {"FullTabCrLfAndControls", T::XmlPacketFull, "\0\t\r\n\x1F"s, "&#65533;&#9;&#13;&#10;&#65533;"},
    {"FullDelKept", T::XmlPacketFull, "\x7F", "\x7F"},
    {"FullWindowsAdditions", T::XmlPacketFull, "\x80\x9D\x9F", "&#8364;&#157;&#376;"},
    {"FullLatin1AsHexReferences", T::XmlPacketFull, "K\xE4se \xA0\xFF", "K&#xE4;se &#xA0;&#xFF;"},
    {"FullHighByteNextToEntity", T::XmlPacketFull, "\xE4&\xF6", "&#xE4;&amp;&#xF6;"},
    // HTML in the table's code page.
    {"HtmlMarkup", T::Html, "a&b <c> \"d\" 'e' \xE4", "a&amp;b &lt;c&gt; &quot;d&quot; 'e' \xE4"},
    {"HtmlControlsKept", T::Html, "a\0\t\r\n\x01\x7F"s, "a\0\t\r\n\x01\x7F"s},
    {"HtmlHighBytesKept", T::Html, "\x80\x81\x9D\xA0\xFF", "\x80\x81\x9D\xA0\xFF"},
    // HTML in UTF-8.
    {"HtmlUtf8Markup", T::HtmlUtf8, "<a href=\"x\">&'</a>",
     "&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;"},
    {"HtmlUtf8ControlsKept", T::HtmlUtf8, "a\0\t\r\n\x01\x7F"s, "a\0\t\r\n\x01\x7F"s},
    {"HtmlUtf8Euro", T::HtmlUtf8, "\x80", "\xE2\x82\xAC"},
    {"HtmlUtf8UndefinedBytes", T::HtmlUtf8, "\x81\x9D", "\xC2\x81\xC2\x9D"},
    {"HtmlUtf8Latin1", T::HtmlUtf8, "K\xE4se \xA0\xFF", "K\xC3\xA4se \xC2\xA0\xC3\xBF"},
    // Office Open XML parts (UTF-8).
    {"OfficeTextMarkup", T::OfficeXmlText, "a&b <c> \"d\" 'e'", "a&amp;b &lt;c&gt; \"d\" 'e'"},
    {"OfficeTextControlsDropped", T::OfficeXmlText,
     "a\0b\tc\rd\ne\x01\x1F\x7F"
     "f"s,
     "abcdef"},
    {"OfficeTextWindowsAdditions", T::OfficeXmlText, "\x80\x84\x93\x96",
     "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x93"},
    {"OfficeTextUndefinedBytes", T::OfficeXmlText, "\x81\x8D\x8F\x90\x9D",
     "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    {"OfficeTextLatin1", T::OfficeXmlText, "\xA0\xE4\xFF", "\xC2\xA0\xC3\xA4\xC3\xBF"},
    {"OfficeAttributeMarkup", T::OfficeXmlAttribute, "a&b <c> \"d\" 'e'",
     "a&amp;b &lt;c&gt; &quot;d&quot; 'e'"},
    {"OfficeAttributeControlsDropped", T::OfficeXmlAttribute,
     "a\0b\tc\rd\ne\x7F"
     "f"s,
     "abcdef"},
    {"OfficeAttributeFontName", T::OfficeXmlAttribute, "Arial \xC4\x80",
     "Arial \xC3\x84\xE2\x82\xAC"},
    {"OfficeTextFromUtf8KeepsHighBytes", T::OfficeXmlTextFromUtf8,
     "K\xC3\xA4se & \xE2\x82\xAC <x> \"q\"", "K\xC3\xA4se &amp; \xE2\x82\xAC &lt;x&gt; \"q\""},
    {"OfficeTextFromUtf8ControlsDropped", T::OfficeXmlTextFromUtf8,
     "a\tb\x01\x7F"
     "c",
     "abc"},
    {"OfficeAttributeFromUtf8", T::OfficeXmlAttributeFromUtf8, "\"\xC3\xA4\"\t<",
     "&quot;\xC3\xA4&quot;&lt;"},
    // RTF.
    {"RtfTextMarkup", T::RtfText, "a\\b{c}", "a\\\\b\\{c\\}"},
    {"RtfTextXmlMarkupKept", T::RtfText, "&<>\"'", "&<>\"'"},
    {"RtfTextControlsDropped", T::RtfText,
     "a\tb\r\n\0\x01\x7F"
     "c"s,
     "abc"},
    {"RtfTextEuro", T::RtfText, "\x80", "\\u8364\\'80"},
    {"RtfTextUndefinedByte", T::RtfText, "\x9D", "\\u157\\'9d"},
    {"RtfTextLatin1", T::RtfText, "\xA0\xE4\xFF", "\\u160\\'a0\\u228\\'e4\\u255\\'ff"},
    {"RtfFontName", T::RtfFontName, "Times \xC4\x80{x}\t", "Times \\'c4\\'80\\{x\\}"},
    // An .xlsx cell's text, UTF-8 after the sheet's own escape step.
    {"SpreadsheetMarkup", T::SpreadsheetTextFromUtf8, "<\"&'>", "&lt;\"&amp;'&gt;"},
    {"SpreadsheetTabLfKept", T::SpreadsheetTextFromUtf8, "a\tb\nc", "a\tb\nc"},
    {"SpreadsheetControlsAsCharacterEscapes", T::SpreadsheetTextFromUtf8, "\0\x01\x0B\x1F"s,
     "_x0000__x0001__x000B__x001F_"},
    {"SpreadsheetDelAndUtf8Kept", T::SpreadsheetTextFromUtf8, "\x7F\xC3\xA4\xE2\x82\xAC",
     "\x7F\xC3\xA4\xE2\x82\xAC"},
    // Nothing changed.
    {"VerbatimMarkupAndControls", T::Verbatim, "<&\"'>\0\t\x7F\x80\x9D\xFF"s,
     "<&\"'>\0\t\x7F\x80\x9D\xFF"s},
};

class TextEncoderCaseTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncoderCaseTest, EncodesAsTheRulesSay) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(TextEncoder::of(c.target).encode(c.input), c.expected);
}

// The same through an OutputBuffer appended in front and behind, so that the
// run logic meets text that does not start or end the output.
TEST_P(TextEncoderCaseTest, AppendsToAnOutputBufferAsToAString) {
    const EncodingCase& c = GetParam();
    std::string written;
    StringOutputSink sink(written);
    OutputBuffer buffer(sink, 16);
    buffer.append("[");
    TextEncoder::of(c.target).append(buffer, c.input);
    buffer.append("]");
    buffer.flush();
    EXPECT_EQ(written, "[" + c.expected + "]");
}

// In place, as the writers that lay a whole row out do: the room
// maxGrowth() promises holds the text, and encodedSize() counts it exactly.
TEST_P(TextEncoderCaseTest, PutsInPlaceWithinTheRoomItPromises) {
    const EncodingCase& c = GetParam();
    const TextEncoder& encoder = TextEncoder::of(c.target);
    std::string room(encoder.maxGrowth() * c.input.size(), '#');
    char* end = encoder.put(room.data(), c.input);
    EXPECT_EQ(std::string(room.data(), end), c.expected);
    EXPECT_EQ(encoder.encodedSize(c.input), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(Bytes, TextEncoderCaseTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string allBytes(int repeats = 1) {
    std::string text;
    for (int r = 0; r < repeats; ++r) {
        for (int byte = 0; byte < 256; ++byte)
            text += static_cast<char>(byte);
    }
    return text;
}

constexpr TextTarget kAllTargets[] = {
    T::Verbatim,
    T::XmlPacket,
    T::XmlPacketFull,
    T::Html,
    T::HtmlUtf8,
    T::OfficeXmlText,
    T::OfficeXmlAttribute,
    T::OfficeXmlTextFromUtf8,
    T::OfficeXmlAttributeFromUtf8,
    T::RtfText,
    T::RtfFontName,
    T::SpreadsheetTextFromUtf8,
};

TEST(TextEncoder, EveryByteFromA0BecomesItsUpperCaseHexReferenceInTheFullPacket) {
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "&#x%02X;", byte);
        EXPECT_EQ(TextEncoder::of(T::XmlPacketFull).encode(std::string(1, static_cast<char>(byte))),
                  hex)
            << "byte " << byte;
    }
}

// The packet declared ISO-8859-1 but carried the Windows-1252 bytes 0x80-0x9F,
// so a parser read the euro sign and the typographic quotes as C1 controls.
TEST(TextEncoder, Windows1252AdditionsAreWrittenAsTheirCharactersInThePacket) {
    const std::pair<int, const char*> cases[] = {
        {0x80, "&#8364;"}, {0x81, "&#129;"},  {0x82, "&#8218;"}, {0x8A, "&#352;"},
        {0x8D, "&#141;"},  {0x8F, "&#143;"},  {0x90, "&#144;"},  {0x91, "&#8216;"},
        {0x94, "&#8221;"}, {0x97, "&#8212;"}, {0x99, "&#8482;"}, {0x9D, "&#157;"},
        {0x9F, "&#376;"},
    };
    for (const auto& [byte, reference] : cases) {
        for (TextTarget target : {T::XmlPacket, T::XmlPacketFull})
            EXPECT_EQ(TextEncoder::of(target).encode(std::string(1, static_cast<char>(byte))),
                      reference)
                << "byte " << byte;
    }
}

// Control bytes passed through raw, and every XML parser rejected the file.
TEST(TextEncoder, NoPacketTextHoldsAByteAParserRejectsOrReadsOtherwise) {
    for (TextTarget target : {T::XmlPacket, T::XmlPacketFull}) {
        const std::string encoded = TextEncoder::of(target).encode(allBytes());
        for (const unsigned char c : encoded) {
            EXPECT_FALSE(c < 0x20 || (c >= 0x80 && c <= 0x9F))
                << "raw byte " << static_cast<int>(c) << " under target "
                << static_cast<int>(target);
            EXPECT_TRUE(c != '<' && c != '"')
                << "raw markup under target " << static_cast<int>(target);
        }
    }
}

// Every target writes a kept byte as itself and nothing else: the tables and
// the run loop agree, byte by byte.
TEST(TextEncoder, EachByteIsWrittenAsItsTableEntry) {
    for (TextTarget target : kAllTargets) {
        const TextEncoder& encoder = TextEncoder::of(target);
        for (int byte = 0; byte < 256; ++byte) {
            const auto b = static_cast<unsigned char>(byte);
            const std::string expected = encoder.keeps(b) ? std::string(1, static_cast<char>(b))
                                                          : std::string(encoder.replacement(b));
            EXPECT_EQ(encoder.encode(std::string(1, static_cast<char>(b))), expected)
                << "target " << static_cast<int>(target) << ", byte " << byte;
            if (encoder.keeps(b)) {
                EXPECT_TRUE(encoder.replacement(b).empty());
            }
        }
    }
}

// Replacements and runs fall across every position of a small buffer.
TEST(TextEncoder, BufferSizeDoesNotChangeTheOutput) {
    const std::string text = allBytes(3);
    for (TextTarget target : kAllTargets) {
        const std::string expected = TextEncoder::of(target).encode(text);
        for (std::size_t capacity : {16, 17, 23, 64, 1000}) {
            std::string written;
            StringOutputSink sink(written);
            OutputBuffer buffer(sink, capacity);
            TextEncoder::of(target).append(buffer, text);
            buffer.flush();
            EXPECT_EQ(written, expected)
                << "capacity " << capacity << ", target " << static_cast<int>(target);
        }
    }
}

// --- A real XML parser reads what the XML targets write ----------------------

constexpr const char* kPython = "/usr/bin/python3";

// Prints the attribute "a" of the root and the root's text, each as the hex
// of its UTF-8 form, one a line.
constexpr const char* kReadScript = R"(import sys, xml.parsers.expat
parser = xml.parsers.expat.ParserCreate()
found = {"attribute": "", "text": []}
def start(name, attributes):
    found["attribute"] = attributes.get("a", "")
parser.StartElementHandler = start
parser.CharacterDataHandler = lambda data: found["text"].append(data)
with open(sys.argv[1], "rb") as document:
    parser.ParseFile(document)
print(found["attribute"].encode("utf-8").hex())
print("".join(found["text"]).encode("utf-8").hex())
)";

struct Parsed {
    bool ok = false;
    std::string attributeHex;
    std::string textHex;
    std::string output;
};

Parsed parseWithExpat(const xmltest::TempDir& dir, const std::string& document) {
    const std::string script = dir.file("read.py");
    const std::string file = dir.file("document.xml");
    xmltest::writeFile(script, kReadScript);
    xmltest::writeFile(file, document);
    Parsed parsed;
    const xmltest::CommandResult result =
        xmltest::runCommand(std::string(kPython) + " '" + script + "' '" + file + "'");
    parsed.output = result.output;
    const std::size_t lineEnd = parsed.output.find('\n');
    parsed.ok = result.exitCode == 0 && lineEnd != std::string::npos;
    if (parsed.ok) {
        parsed.attributeHex = parsed.output.substr(0, lineEnd);
        parsed.textHex = parsed.output.substr(lineEnd + 1);
        if (!parsed.textHex.empty() && parsed.textHex.back() == '\n')
            parsed.textHex.pop_back();
    }
    return parsed;
}

std::string hexOf(std::string_view bytes) {
    std::string hex;
    char digits[3];
    for (const unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// The Windows-1252 characters of every byte as UTF-8, each control byte
// (other than TAB, LF, CR where kept) replaced by `control` ("" drops it).
std::string readBack(bool keepTabLfCr, std::string_view control, bool dropDel) {
    std::string text;
    for (int byte = 0; byte < 256; ++byte) {
        const bool tabLfCr = byte == '\t' || byte == '\n' || byte == '\r';
        if (byte < 0x20 && !(keepTabLfCr && tabLfCr))
            text += control;
        else if (byte == 0x7F && dropDel)
            continue;
        else
            windows1252::appendUtf8(text, windows1252::codePoint(static_cast<unsigned char>(byte)));
    }
    return text;
}

class ExpatReadsEveryByte : public testing::Test {
protected:
    void SetUp() override {
        if (::access(kPython, X_OK) != 0)
            GTEST_SKIP() << kPython << " is not installed";
    }
    xmltest::TempDir m_dir;
};

// Every byte 0x00-0xFF in an attribute value and in element text of the
// packet: the parser accepts the document and reads the grid's characters,
// a control byte as U+FFFD, TAB LF CR unchanged.
TEST_F(ExpatReadsEveryByte, InTheXmlPacket) {
    for (TextTarget target : {T::XmlPacket, T::XmlPacketFull}) {
        const TextEncoder& encoder = TextEncoder::of(target);
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<doc a=\"" +
            encoder.encode(allBytes()) + "\">" + encoder.encode(allBytes()) + "</doc>\r\n";
        const Parsed parsed = parseWithExpat(m_dir, document);
        ASSERT_TRUE(parsed.ok) << parsed.output;
        const std::string expected = hexOf(readBack(true, "\xEF\xBF\xBD", false));
        EXPECT_EQ(parsed.attributeHex, expected) << "target " << static_cast<int>(target);
        EXPECT_EQ(parsed.textHex, expected) << "target " << static_cast<int>(target);
    }
}

// The same in a UTF-8 part of an office document: control bytes and DEL are
// gone, everything else reads as its Windows-1252 character.
TEST_F(ExpatReadsEveryByte, InAnOfficePart) {
    const struct {
        TextTarget attribute;
        TextTarget text;
        std::string input;
    } cases[] = {
        {T::OfficeXmlAttribute, T::OfficeXmlText, allBytes()},
        {T::OfficeXmlAttributeFromUtf8, T::OfficeXmlTextFromUtf8, windows1252::toUtf8(allBytes())},
    };
    for (const auto& c : cases) {
        const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<doc a=\"" +
                                     TextEncoder::of(c.attribute).encode(c.input) + "\">" +
                                     TextEncoder::of(c.text).encode(c.input) + "</doc>\r\n";
        const Parsed parsed = parseWithExpat(m_dir, document);
        ASSERT_TRUE(parsed.ok) << parsed.output;
        const std::string expected = hexOf(readBack(false, "", true));
        EXPECT_EQ(parsed.attributeHex, expected) << "target " << static_cast<int>(c.attribute);
        EXPECT_EQ(parsed.textHex, expected) << "target " << static_cast<int>(c.text);
    }
}

} // namespace
