#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// Where serialised XML goes. A sink receives large pieces (the output buffer's
// contents) and either stores all of them or throws.
class XmlSink {
public:
    virtual ~XmlSink() = default;
    // Stores size bytes; throws ESimpleXMLError when they cannot be stored.
    virtual void write(const char* data, std::size_t size) = 0;
};

// Appends to a std::string.
class StringXmlSink : public XmlSink {
public:
    explicit StringXmlSink(std::string& target)
        : m_target(target) {}
    void write(const char* data, std::size_t size) override { m_target.append(data, size); }

private:
    std::string& m_target;
};

// Writes to a std::ostream at its current position. A stream that goes bad
// raises ESimpleXMLError "Stream write error".
class OstreamXmlSink : public XmlSink {
public:
    explicit OstreamXmlSink(std::ostream& stream)
        : m_stream(stream) {}
    void write(const char* data, std::size_t size) override;

private:
    std::ostream& m_stream;
};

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

// The output buffer of the serialiser: collects small pieces and hands them
// to the sink in large blocks. Single-threaded.
class XmlOutput {
public:
    static constexpr std::size_t kDefaultCapacity = 1 << 20;

    // The sink must outlive the buffer. REQUIRES: capacity >= 16.
    explicit XmlOutput(XmlSink& sink, std::size_t capacity = kDefaultCapacity);
    XmlOutput(const XmlOutput&) = delete;
    XmlOutput& operator=(const XmlOutput&) = delete;
    // Does not flush: what was not flushed is dropped (a failed save must not
    // reach the sink half-way through a destructor).
    ~XmlOutput() = default;

    void append(char c) {
        if (m_size == m_capacity)
            flush();
        m_data[m_size++] = c;
    }
    void append(std::string_view text) {
        if (text.size() <= m_capacity - m_size) {
            std::memcpy(m_data.get() + m_size, text.data(), text.size());
            m_size += text.size();
        } else {
            appendLarge(text);
        }
    }
    // Appends text under the given encoding.
    void appendEncoded(std::string_view text, XmlTextEncoding encoding);
    // Hands everything collected to the sink.
    void flush();

private:
    void appendLarge(std::string_view text);

    XmlSink& m_sink;
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

// text under the given encoding, as a string (for tests and small texts).
std::string encodeXmlText(std::string_view text, XmlTextEncoding encoding);
