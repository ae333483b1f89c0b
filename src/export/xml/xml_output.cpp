#include "export/xml/xml_output.h"

#include <array>
#include <cstdint>

namespace {

// What a byte becomes: 0 = written as it is, 1..5 = one of the five entities,
// 6 = a byte of 0x80..0xFF (a character reference under the full encoding).
constexpr std::uint8_t kPlain = 0;
constexpr std::uint8_t kHighByte = 6;

constexpr std::array<std::uint8_t, 256> makeByteClasses() {
    std::array<std::uint8_t, 256> classes{};
    classes['"'] = 1;
    classes['&'] = 2;
    classes['\''] = 3;
    classes['<'] = 4;
    classes['>'] = 5;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        classes[byte] = kHighByte;
    return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = makeByteClasses();
constexpr std::string_view kEntities[] = {"", "&quot;", "&amp;", "&apos;", "&lt;", "&gt;"};
constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

void XmlOutput::appendEncoded(std::string_view text, XmlTextEncoding encoding) {
    if (encoding == XmlTextEncoding::None) {
        append(text);
        return;
    }
    // The entity encoding also passes the bytes 0x80..0xFF unchanged.
    const std::uint8_t alsoUnchanged = encoding == XmlTextEncoding::Full ? kPlain : kHighByte;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t byteClass = kByteClasses[bytes[i]];
        if (byteClass == kPlain || byteClass == alsoUnchanged)
            continue;
        append(text.substr(runStart, i - runStart));
        if (byteClass == kHighByte) {
            const char reference[] = {
                '&', '#', 'x', kHexDigits[bytes[i] >> 4], kHexDigits[bytes[i] & 0x0F], ';'};
            append(std::string_view(reference, sizeof reference));
        } else {
            append(kEntities[byteClass]);
        }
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
