/*
 * Writes through std::ostream::write and turns any failed stream state into EOutputError.
 */
#include "export/output/output_sink.h"

#include "export/output/output_error.h"

#include <ostream>

void OstreamOutputSink::write(const char* data, std::size_t size) {
    m_stream.write(data, static_cast<std::streamsize>(size));
    if (!m_stream)
        throw EOutputError("Stream write error");
}
