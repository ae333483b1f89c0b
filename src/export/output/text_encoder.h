#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// What a text of the table becomes in the text of an output format. The
// table's texts are bytes of Windows-1252 (the "FromUtf8" targets take UTF-8
// instead); every target rewrites each byte on its own, as this table says
// ("kept" is the byte itself, "dropped" writes nothing):
//
//   byte         XmlPacket          XmlPacketFull  Html    HtmlUtf8  OfficeXml...   Rtf...
//   & < >        &amp; &lt; &gt;    the same       same    same      same           kept
//   "            &quot;             &quot;         &quot;  &quot;    kept in Text,  kept
//                                                                    &quot; in
//                                                                    Attribute
//   '            &apos;             &apos;         kept    kept      kept           kept
//   \ { }        kept               kept           kept    kept      kept           \\ \{ \}
//   TAB LF CR    &#9; &#10; &#13;   the same       kept    kept      dropped        dropped
//   other 00-1F  &#65533;           &#65533;       kept    kept      dropped        dropped
//   7F           kept               kept           kept    kept      dropped        dropped
//   80-9F        &#N; (1)           &#N; (1)       kept    UTF-8 (2) UTF-8 (2)      (3)
//   A0-FF        kept               &#xHH;         kept    UTF-8 (2) UTF-8 (2)      (3)
//   other ASCII  kept               kept           kept    kept      kept           kept
//
// (1) N is the decimal code point of the Windows-1252 character (&#8364; for
//     0x80); the five undefined bytes 81 8D 8F 90 9D give their own value
//     (&#157;). The XML packet declares ISO-8859-1, under which 0x80-0x9F
//     would read as C1 controls, and XML 1.0 cannot carry the other control
//     bytes at all: a parser reads every text back as the grid holds it, a
//     control byte as U+FFFD. TAB, LF and CR as references survive a parser's
//     normalisation of attribute values and line ends. HH is upper-case hex.
// (2) The UTF-8 form of the Windows-1252 character (two or three bytes; the
//     undefined bytes as the C1 control of the same value). Under
//     OfficeXmlTextFromUtf8/OfficeXmlAttributeFromUtf8 bytes 0x80-0xFF are
//     already UTF-8 and are kept.
// (3) RtfText: \uN\'hh, the decimal code point of the character for a
//     Unicode reader, then the byte itself (lower-case hex) for the others.
//     RtfFontName: \'hh alone. RTF's TAB, CR and LF are control words the
//     caller writes; the office writers handle TAB, CR and LF themselves too,
//     which is why the encoder drops them there.
//
// SpreadsheetTextFromUtf8, the text of an .xlsx cell, takes UTF-8 on which
// the sheet's own escape step (xlsx_text_escape.h: "_xHHHH_" sequences, CR)
// has run: & < > as entities, TAB and LF kept, the other bytes 00-1F as the
// format's character escape "_x00HH_" (upper-case hex), everything else kept.
enum class TextTarget {
    Verbatim,                   // every byte kept
    XmlPacket,                  // the XML data packet's element names, values, attribute values
    XmlPacketFull,              // the same, and 0xA0-0xFF as hexadecimal references
    Html,                       // HTML text in the table's own code page (the HTML export)
    HtmlUtf8,                   // HTML text in UTF-8 (the copied rows' clipboard HTML)
    OfficeXmlText,              // element text of an Office Open XML part (UTF-8)
    OfficeXmlAttribute,         // attribute value of an Office Open XML part (UTF-8)
    OfficeXmlTextFromUtf8,      // OfficeXmlText of a text already in UTF-8
    OfficeXmlAttributeFromUtf8, // OfficeXmlAttribute of a text already in UTF-8
    RtfText,                    // running text of an RTF document
    RtfFontName,                // a font name in an RTF font table
    SpreadsheetTextFromUtf8,    // the text of an .xlsx cell, already in UTF-8 (see above)
};

// The byte rules of one target as a table of 256 entries, and the loop that
// applies them. Immutable: any thread may use the encoders at once.
class TextEncoder {
public:
    // The encoder of a target; it lives as long as the program.
    static const TextEncoder& of(TextTarget target);

    // Appends text under the target's rules to out: a std::string or any other
    // sink with append(std::string_view) (an OutputBuffer). Runs of kept bytes
    // are appended in one piece.
    template <class Out> void append(Out& out, std::string_view text) const {
        if (m_keepsAll) {
            out.append(text);
            return;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = p + text.size();
        for (;;) {
            const auto* const run = p;
            while (p != end && m_kept[*p])
                ++p;
            if (p != run)
                out.append(std::string_view(reinterpret_cast<const char*>(run),
                                            static_cast<std::size_t>(p - run)));
            if (p == end)
                return;
            out.append(m_replacements[*p].view());
            ++p;
        }
    }

    // text under the target's rules, as a string.
    std::string encode(std::string_view text) const;

    // Writes text under the target's rules at `out` and returns the end of
    // what it wrote. REQUIRES: room for maxGrowth() * text.size() bytes at
    // `out` (for the writers that lay a whole row out in place).
    char* put(char* out, std::string_view text) const {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (m_kept[byte]) {
                *out++ = c;
            } else {
                const Replacement& replacement = m_replacements[byte];
                std::memcpy(out, replacement.text, replacement.size);
                out += replacement.size;
            }
        }
        return out;
    }
    // The bytes text becomes under the target's rules.
    std::size_t encodedSize(std::string_view text) const {
        std::size_t size = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            size += m_kept[byte] ? 1 : m_replacements[byte].size;
        }
        return size;
    }
    // The most bytes one byte of text becomes.
    std::size_t maxGrowth() const { return m_maxGrowth; }

    // True when the target writes the byte as it is.
    bool keeps(unsigned char byte) const { return m_kept[byte]; }
    // What the target writes for a byte it does not keep (empty: dropped).
    std::string_view replacement(unsigned char byte) const { return m_replacements[byte].view(); }

private:
    // The longest replacement is "\u8364\'80" (10 characters).
    struct Replacement {
        char text[11];
        std::uint8_t size;
        std::string_view view() const { return {text, size}; }
    };

    explicit TextEncoder(TextTarget target);
    void keep(unsigned char byte);
    void replace(unsigned char byte, std::string_view text);

    bool m_keepsAll = false; // Verbatim: no byte to look at
    std::size_t m_maxGrowth = 1;
    std::array<bool, 256> m_kept{};
    std::array<Replacement, 256> m_replacements{};
};
