#include "export/xml/xml_output.h"

#include "base/windows1252.h"

#include <array>
#include <cstdint>

namespace {

// What each byte is written as under one encoding: an empty replacement keeps
// the byte, anything else is written in its place. Every replacement is at
// most 8 characters ("&#65533;").
struct Replacement {
    char text[8];
    std::uint8_t size;
    std::string_view view() const { return {text, size}; }
};
using ReplacementTable = std::array<Replacement, 256>;

constexpr Replacement makeReplacement(std::string_view text) {
    Replacement r{};
    for (std::size_t i = 0; i < text.size(); ++i)
        r.text[i] = text[i];
    r.size = static_cast<std::uint8_t>(text.size());
    return r;
}

// "&#" decimal ";" for a code point below 100000.
constexpr Replacement decimalReference(char32_t codePoint) {
    char digits[6]{};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + codePoint % 10);
        codePoint /= 10;
    } while (codePoint != 0);
    Replacement r{};
    r.text[r.size++] = '&';
    r.text[r.size++] = '#';
    while (count > 0)
        r.text[r.size++] = digits[--count];
    r.text[r.size++] = ';';
    return r;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The rules both encodings share, so that every parser reads the text back:
//   the five markup characters       their entities
//   TAB, LF, CR                      &#9; &#10; &#13; (a parser turns them into
//                                    blanks in attribute values, CR into LF in
//                                    element text)
//   other bytes 0x00-0x1F            &#65533;, the replacement character: XML 1.0
//                                    cannot carry them at all
//   0x80-0x9F                        the decimal reference of the Windows-1252
//                                    character (&#8364; for 0x80); the five
//                                    undefined bytes the reference of the same
//                                    code (&#157; for 0x9D). Under the declared
//                                    ISO-8859-1 these bytes would read as C1
//                                    controls.
//   0xA0-0xFF                        unchanged (ISO-8859-1 and Windows-1252
//                                    agree); &#xHH; under the full encoding
ReplacementTable makeReplacements(bool full) {
    ReplacementTable table{};
    for (int byte = 0; byte < 0x20; ++byte)
        table[byte] = makeReplacement("&#65533;");
    table['\t'] = makeReplacement("&#9;");
    table['\n'] = makeReplacement("&#10;");
    table['\r'] = makeReplacement("&#13;");
    table['"'] = makeReplacement("&quot;");
    table['&'] = makeReplacement("&amp;");
    table['\''] = makeReplacement("&apos;");
    table['<'] = makeReplacement("&lt;");
    table['>'] = makeReplacement("&gt;");
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        table[byte] = decimalReference(windows1252::codePoint(static_cast<unsigned char>(byte)));
    if (full) {
        for (int byte = 0xA0; byte <= 0xFF; ++byte) {
            const char reference[] = {'&', '#', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F],
                                      ';'};
            table[byte] = makeReplacement(std::string_view(reference, sizeof reference));
        }
    }
    return table;
}

// Built at start-up from the code page's table (constant-initialised).
const ReplacementTable kEntityReplacements = makeReplacements(false);
const ReplacementTable kFullReplacements = makeReplacements(true);

} // namespace

void XmlOutput::appendEncoded(std::string_view text, XmlTextEncoding encoding) {
    if (encoding == XmlTextEncoding::None) {
        append(text);
        return;
    }
    const ReplacementTable& replacements =
        encoding == XmlTextEncoding::Full ? kFullReplacements : kEntityReplacements;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Replacement& replacement = replacements[bytes[i]];
        if (replacement.size == 0)
            continue;
        append(text.substr(runStart, i - runStart));
        append(replacement.view());
        runStart = i + 1;
    }
    append(text.substr(runStart));
}

std::string encodeXmlText(std::string_view text, XmlTextEncoding encoding) {
    std::string result;
    StringOutputSink sink(result);
    XmlOutput output(sink, 256);
    output.appendEncoded(text, encoding);
    output.flush();
    return result;
}
