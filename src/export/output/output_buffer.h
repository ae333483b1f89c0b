#pragma once

#include "export/output/output_sink.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// The output buffer of the text writers (CSV, HTML, XML): collects small
// pieces and hands them to the sink in large blocks. Bytes pass unchanged;
// what a format must escape it escapes before appending. Single-threaded.
class OutputBuffer {
public:
    static constexpr std::size_t kDefaultCapacity = 1 << 20;

    // The sink must outlive the buffer. A capacity below 16 counts as 16.
    explicit OutputBuffer(OutputSink& sink, std::size_t capacity = kDefaultCapacity);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    // Does not flush: what was not flushed is dropped (a failed save must not
    // reach the sink half-way through a destructor).
    ~OutputBuffer() = default;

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
    // Hands everything collected to the sink.
    void flush();

private:
    void appendLarge(std::string_view text);

    OutputSink& m_sink;
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};
