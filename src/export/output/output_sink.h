#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// Where written output goes: the bytes of a CSV, HTML or XML text, handed
// over in large pieces (an OutputBuffer's contents). A sink either stores all
// of them or throws.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Stores size bytes; throws EOutputError (or the sink's own error) when
    // they cannot be stored.
    virtual void write(const char* data, std::size_t size) = 0;
};

// Appends to a std::string, which must outlive the sink.
class StringOutputSink : public OutputSink {
public:
    explicit StringOutputSink(std::string& target)
        : m_target(target) {}
    void write(const char* data, std::size_t size) override { m_target.append(data, size); }

private:
    std::string& m_target;
};

// Writes to a std::ostream at its current position. A stream that goes bad
// raises EOutputError "Stream write error".
class OstreamOutputSink : public OutputSink {
public:
    explicit OstreamOutputSink(std::ostream& stream)
        : m_stream(stream) {}
    void write(const char* data, std::size_t size) override;

private:
    std::ostream& m_stream;
};
