/*
 * Tests that OutputBuffer passes its bytes to an OutputSink unchanged for any capacity, hands them
 * over in blocks of its capacity, and writes only on flush, never from its destructor. They also
 * check that OstreamOutputSink appends at the stream's current position and raises EOutputError
 * when the stream is in a failed state.
 */
#include "export/output/output_buffer.h"
#include "export/output/output_error.h"
#include "export/output/output_sink.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A sink that keeps every piece it is handed, to see how the buffer blocks.
class PieceSink : public OutputSink {
public:
    // Each write call is kept as its own string, so a test can read the block sizes the buffer
    // chose.
    void write(const char* data, std::size_t size) override { pieces.emplace_back(data, size); }
    std::vector<std::string> pieces;
};

// Pieces of every length from 0 to 40 bytes, so that a small buffer fills
// at every position and a piece can be larger than the whole buffer.
std::string writePieces(OutputBuffer& out) {
    std::string expected;
    // The pieces total 820 bytes plus 41 digits, 861 bytes in all, so a 1 << 20 buffer holds
    // everything until the flush.
    for (int length = 0; length <= 40; ++length) {
        const std::string piece(static_cast<std::size_t>(length),
                                static_cast<char>('a' + length % 26));
        out.append(piece);
        out.append(static_cast<char>('0' + length % 10));
        expected += piece;
        expected += static_cast<char>('0' + length % 10);
    }
    return expected;
}

TEST(OutputBuffer, BufferSizeDoesNotChangeTheBytes) {
    // Capacity 0 and the odd sizes 17 and 23 make the boundaries fall at many different offsets.
    for (std::size_t capacity : {0, 16, 17, 23, 64, 1000, 1 << 20}) {
        std::string result;
        StringOutputSink sink(result);
        OutputBuffer out(sink, capacity);
        const std::string expected = writePieces(out);
        out.flush();
        EXPECT_EQ(result, expected) << "capacity " << capacity;
    }
}

TEST(OutputBuffer, HandsTheSinkBlocksOfItsCapacity) {
    PieceSink sink;
    OutputBuffer out(sink, 16);
    out.append(std::string(50, 'x'));
    out.flush();
    // 50 bytes at capacity 16 give 16 + 16 + 16 + 2, so the sink gets four pieces.
    ASSERT_EQ(sink.pieces.size(), 4u);
    EXPECT_EQ(sink.pieces[0].size(), 16u);
    EXPECT_EQ(sink.pieces[2].size(), 16u);
    EXPECT_EQ(sink.pieces[3].size(), 2u);
}

TEST(OutputBuffer, NothingReachesTheSinkBeforeFlush) {
    std::string result;
    StringOutputSink sink(result);
    {
        OutputBuffer out(sink, 1024);
        out.append("<a/>");
        EXPECT_EQ(result, "");
        out.flush();
        EXPECT_EQ(result, "<a/>");
        // This is appended after the last flush, so only the destructor could write it.
        out.append("dropped");
    }
    EXPECT_EQ(result, "<a/>") << "a buffer destroyed without flush must not write";
}

TEST(OutputBuffer, FlushOfAnEmptyBufferWritesNothing) {
    PieceSink sink;
    OutputBuffer out(sink, 64);
    out.flush();
    out.append("x");
    out.flush();
    out.flush();
    // Empty flushes add no piece, so the sink ends up with exactly one.
    EXPECT_EQ(sink.pieces, std::vector<std::string>{"x"});
}

TEST(OstreamOutputSink, WritesAtTheStreamsPosition) {
    std::ostringstream stream;
    stream << "head:";
    OstreamOutputSink sink(stream);
    sink.write("body", 4);
    EXPECT_EQ(stream.str(), "head:body");
}

TEST(OstreamOutputSink, AStreamThatRefusesAWriteRaisesStreamWriteError) {
    std::ostringstream stream;
    // With badbit set beforehand, the stream refuses the sink's write.
    stream.setstate(std::ios::badbit);
    OstreamOutputSink sink(stream);
    try {
        sink.write("x", 1);
        FAIL() << "no error";
    } catch (const EOutputError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
}

} // namespace
