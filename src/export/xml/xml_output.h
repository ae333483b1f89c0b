#pragma once

#include "export/output/output_buffer.h"

#include <string>
#include <string_view>

// How a text (an element name, an element value, an attribute value) is
// written. All texts are bytes of the 8-bit code page (Windows-1252); the
// file declares ISO-8859-1, so every byte that would not read back as its
// Windows-1252 character, or that XML 1.0 cannot carry, is written as a
// character reference. A parser then reads the texts as the grid holds them.
//
//   byte                 Entity                      Full
//   "  (0x22)            &quot;                      &quot;
//   &  (0x26)            &amp;                       &amp;
//   '  (0x27)            &apos;                      &apos;
//   <  (0x3C)            &lt;                        &lt;
//   >  (0x3E)            &gt;                        &gt;
//   TAB, LF, CR          &#9; &#10; &#13;            the same
//   0x00-0x1F otherwise  &#65533; (U+FFFD)           the same
//   0x80..0x9F           &#N; N the decimal code     the same
//                        point of the Windows-1252
//                        character (&#8364; for
//                        0x80); an undefined byte
//                        (81 8D 8F 90 9D) gives its
//                        own value (&#157;)
//   0xA0..0xFF           unchanged                   &#xHH; (HH upper-case hex)
//   any other byte       unchanged                   unchanged
//
// None writes every byte unchanged.
enum class XmlTextEncoding { None, Entity, Full };

// The output buffer of the XML serialiser: the plain output buffer, and
// texts appended under one of the encodings above. Single-threaded.
class XmlOutput : public OutputBuffer {
public:
    using OutputBuffer::OutputBuffer;

    // Appends text under the given encoding.
    void appendEncoded(std::string_view text, XmlTextEncoding encoding);
};

// text under the given encoding, as a string (for tests and small texts).
std::string encodeXmlText(std::string_view text, XmlTextEncoding encoding);
