#pragma once

#include "export/output/output_buffer.h"

#include <string>
#include <string_view>

// How a text (an element name, an element value, an attribute value) is
// written. All texts are bytes of the 8-bit code page; nothing is transcoded.
//
//   byte                 Entity                      Full
//   "  (0x22)            &quot;                      &quot;
//   &  (0x26)            &amp;                       &amp;
//   '  (0x27)            &apos;                      &apos;
//   <  (0x3C)            &lt;                        &lt;
//   >  (0x3E)            &gt;                        &gt;
//   0x80..0xFF           unchanged                   &#xHH; (HH upper-case hex)
//   any other byte       unchanged                   unchanged
//
// None writes every byte unchanged. Control characters, CR and LF included,
// are never changed.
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
