/*
 * Builds, for each TextTarget, a 256-entry table that either keeps a byte unchanged or maps it to
 * a short replacement text; of() builds one encoder per target once and returns it. The
 * constructor starts with every byte kept and applies the target's rules in order, and a later
 * replace() overwrites an earlier one for the same byte. encode() reserves the input's size and
 * delegates to append().
 */
#include "export/output/text_encoder.h"

#include "base/windows1252.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// "&#" decimal ";".
std::string decimalReference(char32_t codePoint) {
    // For example, code point 8364 gives "&#8364;".
    return "&#" + std::to_string(static_cast<unsigned long>(codePoint)) + ';';
}

std::string utf8Of(unsigned char byte) {
    std::string text;
    windows1252::appendUtf8(text, windows1252::codePoint(byte));
    return text;
}

bool isXmlPacket(TextTarget target) {
    return target == TextTarget::XmlPacket || target == TextTarget::XmlPacketFull;
}

bool isHtml(TextTarget target) {
    return target == TextTarget::Html || target == TextTarget::HtmlUtf8;
}

bool isOfficeXml(TextTarget target) {
    return target == TextTarget::OfficeXmlText || target == TextTarget::OfficeXmlAttribute ||
           target == TextTarget::OfficeXmlTextFromUtf8 ||
           target == TextTarget::OfficeXmlAttributeFromUtf8;
}

bool isRtf(TextTarget target) {
    return target == TextTarget::RtfText || target == TextTarget::RtfFontName;
}

// True when the target writes the Windows-1252 character of 0x80-0xFF in UTF-8.
bool convertsToUtf8(TextTarget target) {
    return target == TextTarget::HtmlUtf8 || target == TextTarget::OfficeXmlText ||
           target == TextTarget::OfficeXmlAttribute;
}

} // namespace

void TextEncoder::keep(unsigned char byte) {
    m_kept[byte] = true;
    m_replacements[byte] = {};
}

// m_maxGrowth records the longest replacement; an empty replacement drops the byte and leaves
// m_maxGrowth unchanged.
void TextEncoder::replace(unsigned char byte, std::string_view text) {
    assert(text.size() <= sizeof(Replacement::text));
    m_kept[byte] = false;
    Replacement& replacement = m_replacements[byte];
    replacement = {};
    text.copy(replacement.text, sizeof replacement.text);
    replacement.size = static_cast<std::uint8_t>(text.size());
    m_maxGrowth = std::max(m_maxGrowth, text.size());
}

// The rules of the table in the header, one byte class at a time.
TextEncoder::TextEncoder(TextTarget target) {
    for (int byte = 0; byte < 256; ++byte)
        keep(static_cast<unsigned char>(byte));
    if (target == TextTarget::Verbatim) {
        m_keepsAll = true;
        return;
    }

    // Control bytes first all get the reference "&#65533;", then tab, newline and CR overwrite it
    // with their own references.
    if (isXmlPacket(target)) {
        for (unsigned char byte = 0; byte < 0x20; ++byte)
            replace(byte, "&#65533;");
        replace('\t', "&#9;");
        replace('\n', "&#10;");
        replace('\r', "&#13;");
        replace('\'', "&apos;");
        replace('"', "&quot;");
        for (int byte = 0x80; byte <= 0x9F; ++byte)
            replace(static_cast<unsigned char>(byte),
                    decimalReference(windows1252::codePoint(static_cast<unsigned char>(byte))));
        // XmlPacketFull also writes 0xA0 to 0xFF as hexadecimal references of the byte value, e.g.
        // 0xE9 becomes "&#xE9;".
        if (target == TextTarget::XmlPacketFull) {
            for (int byte = 0xA0; byte <= 0xFF; ++byte) {
                const char reference[] = {
                    '&', '#', 'x', kUpperHex[byte >> 4], kUpperHex[byte & 0x0F], ';'};
                replace(static_cast<unsigned char>(byte),
                        std::string_view(reference, sizeof reference));
            }
        }
    }
    if (isHtml(target))
        replace('"', "&quot;");
    if (target == TextTarget::OfficeXmlAttribute ||
        target == TextTarget::OfficeXmlAttributeFromUtf8)
        replace('"', "&quot;");
    // Control bytes other than tab and newline become _x00HH_, e.g. 0x0D becomes "_x000D_";
    // carriage return is not exempt.
    if (target == TextTarget::SpreadsheetTextFromUtf8) {
        for (unsigned char byte = 0; byte < 0x20; ++byte) {
            if (byte == '\t' || byte == '\n')
                continue;
            const char escape[] = {'_', 'x', '0', '0', kUpperHex[byte >> 4], kUpperHex[byte & 0x0F],
                                   '_'};
            replace(byte, std::string_view(escape, sizeof escape));
        }
    }
    if (isXmlPacket(target) || isHtml(target) || isOfficeXml(target) ||
        target == TextTarget::SpreadsheetTextFromUtf8) {
        replace('&', "&amp;");
        replace('<', "&lt;");
        replace('>', "&gt;");
    }
    // For Office XML and RTF, every control byte, including tab and newline, and 0x7F maps to
    // nothing and so is dropped.
    if (isOfficeXml(target) || isRtf(target)) {
        for (unsigned char byte = 0; byte < 0x20; ++byte)
            replace(byte, {});
        replace(0x7F, {});
    }
    // These targets receive the UTF-8 bytes of each high byte's Windows-1252 code point.
    if (convertsToUtf8(target)) {
        for (int byte = 0x80; byte <= 0xFF; ++byte)
            replace(static_cast<unsigned char>(byte), utf8Of(static_cast<unsigned char>(byte)));
    }
    if (isRtf(target)) {
        replace('\\', "\\\\");
        replace('{', "\\{");
        replace('}', "\\}");
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            std::string text;
            if (target == TextTarget::RtfText)
                text = "\\u" + std::to_string(static_cast<unsigned long>(
                                   windows1252::codePoint(static_cast<unsigned char>(byte))));
            text += {'\\', '\'', kLowerHex[byte >> 4], kLowerHex[byte & 0x0F]};
            replace(static_cast<unsigned char>(byte), text);
        }
    }
}

// The array order must match TextTarget's numeric values; the static_assert checks only the count.
// The table is built once, on the first call.
const TextEncoder& TextEncoder::of(TextTarget target) {
    static const TextEncoder kEncoders[] = {
        TextEncoder(TextTarget::Verbatim),
        TextEncoder(TextTarget::XmlPacket),
        TextEncoder(TextTarget::XmlPacketFull),
        TextEncoder(TextTarget::Html),
        TextEncoder(TextTarget::HtmlUtf8),
        TextEncoder(TextTarget::OfficeXmlText),
        TextEncoder(TextTarget::OfficeXmlAttribute),
        TextEncoder(TextTarget::OfficeXmlTextFromUtf8),
        TextEncoder(TextTarget::OfficeXmlAttributeFromUtf8),
        TextEncoder(TextTarget::RtfText),
        TextEncoder(TextTarget::RtfFontName),
        TextEncoder(TextTarget::SpreadsheetTextFromUtf8),
    };
    static_assert(std::size(kEncoders) ==
                  static_cast<std::size_t>(TextTarget::SpreadsheetTextFromUtf8) + 1);
    return kEncoders[static_cast<std::size_t>(target)];
}

std::string TextEncoder::encode(std::string_view text) const {
    std::string result;
    result.reserve(text.size());
    append(result, text);
    return result;
}
