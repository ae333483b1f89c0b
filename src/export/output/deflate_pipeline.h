#pragma once

#include "export/output/output_sink.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Raw deflate (RFC 1951) of a byte stream in independent chunks, compressed
// on worker threads while the producer generates the next bytes, the
// compressed bytes handed to a sink in order.
//
// Each chunk of kChunkSize input bytes is compressed on its own (ISA-L's
// igzip, no history from the chunk before) and ended with a full flush: an
// empty stored block that leaves the output byte-aligned and not final. So the
// compressed chunks simply concatenate, and the pieces of two pipelines do
// too: a part compressed earlier may be preceded by one compressed later.
// finish(true) ends the stream with a final block; finish(false) leaves it
// open for a piece that follows. The CRC-32 of the input is kept
// (crc32_combine joins the chunks').
//
// Memory: at most kChunkSize input plus its output for every chunk in
// flight; write() waits while 2 * workers + 1 chunks are in flight.
//
// Threads: one producer calls write() and finish(); the sink is called on
// the producer's thread only. An error of the sink propagates from write()
// or finish(); a worker's failure (out of memory) is rethrown there too.
// The destructor stops the workers and drops what was not handed on.
class DeflatePipeline {
public:
    static constexpr std::size_t kChunkSize = 1 << 20;
    // igzip's level 2 (of 0 to 3): on a sheet's XML about 700 MB/s on one
    // core against zlib's 125 MB/s at its levels 1 and 2, for output 4%
    // larger than zlib's level 2.
    static constexpr int kDefaultLevel = 2;

    // workers == 0 compresses on the producer's thread. The sink must
    // outlive the pipeline.
    explicit DeflatePipeline(OutputSink& sink, int workers = 1, int level = kDefaultLevel);
    ~DeflatePipeline();
    DeflatePipeline(const DeflatePipeline&) = delete;
    DeflatePipeline& operator=(const DeflatePipeline&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    // Compresses what is left and hands everything to the sink; `final`
    // ends the deflate stream (see above). REQUIRES: called once, last.
    void finish(bool final);

    // The input so far (complete after finish()).
    std::uint32_t crc() const { return m_crc; }
    std::uint64_t rawSize() const { return m_rawSize; }
    std::uint64_t compressedSize() const { return m_compressedSize; }

private:
    struct Chunk {
        std::string input;
        std::string output;
        std::uint32_t crc = 0;
        std::size_t rawLength = 0;
        bool final = false;
        bool taken = false;
        bool done = false;
    };

    class DeflateStream;

    void queue(bool final);
    void stopWorkers();
    void handOnDone(bool waitForAll);
    void runWorker();
    static void compress(Chunk& chunk, DeflateStream& stream);
    void rethrowWorkerError();

    OutputSink& m_sink;
    int m_level;
    std::size_t m_maxInFlight;
    std::string m_pending; // input of the chunk being filled
    std::uint32_t m_crc = 0;
    std::uint64_t m_rawSize = 0;
    std::uint64_t m_compressedSize = 0;
    bool m_finished = false;
    std::unique_ptr<DeflateStream> m_ownStream; // without workers

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_chunkDone;
    std::deque<std::unique_ptr<Chunk>> m_chunks; // in stream order
    std::exception_ptr m_workerError;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// Deflated bytes kept for later: in memory up to kMemoryLimit, then in a
// nameless temporary file (openAnonymousFile). Used as the sink of a
// DeflatePipeline whose output is written into an archive only later
// (ZipWriter::addDeflatedEntry). Errors throw EOutputError naming the
// temporary directory and the system's reason.
class DeflatedSpool : public OutputSink {
public:
    static constexpr std::size_t kMemoryLimit = 4 << 20;

    // `directory`: where the temporary file goes; empty: temporaryDirectory().
    explicit DeflatedSpool(std::string directory = {});
    ~DeflatedSpool() override;
    DeflatedSpool(const DeflatedSpool&) = delete;
    DeflatedSpool& operator=(const DeflatedSpool&) = delete;

    void write(const char* data, std::size_t size) override;

    // Calls consume(data, size) on all bytes in order, in pieces.
    template <class F> void forEachPiece(F&& consume) const {
        std::string block;
        for (std::uint64_t offset = 0; offset < m_fileSize;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_fileSize - offset, 1 << 20));
            block.resize(size);
            readFile(offset, size, block.data());
            consume(block.data(), size);
            offset += size;
        }
        if (!m_buffer.empty())
            consume(m_buffer.data(), m_buffer.size());
    }

    std::uint64_t size() const { return m_fileSize + m_buffer.size(); }

    // What the pipeline that filled the spool reported (set by the owner).
    std::uint32_t crc = 0;
    std::uint64_t rawSize = 0;

private:
    void spill();
    void readFile(std::uint64_t offset, std::size_t size, char* out) const;

    std::string m_directory;
    std::string m_buffer;
    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
};
