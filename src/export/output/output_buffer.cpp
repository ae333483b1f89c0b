/*
 * Collects appended bytes in a fixed array of at least 16 bytes and passes them to the sink when
 * the array is full or when flush() is called.
 */
#include "export/output/output_buffer.h"

#include <algorithm>

OutputBuffer::OutputBuffer(OutputSink& sink, std::size_t capacity)
    : m_sink(sink)
    , m_data(new char[std::max<std::size_t>(capacity, 16)])
    , m_capacity(std::max<std::size_t>(capacity, 16)) {}

void OutputBuffer::flush() {
    if (m_size == 0)
        return;
    std::size_t size = m_size;
    // m_size is reset before the sink write, so if the sink throws, the buffer is left empty and
    // those bytes are dropped.
    m_size = 0;
    m_sink.write(m_data.get(), size);
}

void OutputBuffer::appendLarge(std::string_view text) {
    while (!text.empty()) {
        if (m_size == m_capacity)
            flush();
        // Text larger than the free space is split: the array is filled, flushed, and filled
        // again.
        std::size_t part = std::min(text.size(), m_capacity - m_size);
        std::memcpy(m_data.get() + m_size, text.data(), part);
        m_size += part;
        text.remove_prefix(part);
    }
}
