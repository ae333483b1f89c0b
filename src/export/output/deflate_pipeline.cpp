/*
 * Splits the producer's bytes into kChunkSize chunks, compresses each one as an independent
 * raw-deflate stream, and hands the results to the sink in queue order. Compression runs on worker
 * threads, or inline when there are none. write() fills m_pending, and queue() moves it into a
 * Chunk at the back of m_chunks. A worker claims the first chunk not yet taken, compresses it and
 * marks it done under m_mutex. On the producer's thread, handOnDone pops finished chunks from the
 * head, writes them and folds their CRCs into m_crc. A worker's exception is stored in
 * m_workerError and rethrown on the producer's next handOnDone.
 */
#include "export/output/deflate_pipeline.h"

#include "base/temporary_file.h"
#include "export/output/output_error.h"

#include <cerrno>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <new>
#include <stdexcept>
#include <unistd.h>
#include <zlib.h>

// One compressor state of ISA-L's igzip (raw deflate) and the buffer its
// level needs, kept by a thread from chunk to chunk.
class DeflatePipeline::DeflateStream {
public:
    // Members are initialized in declaration order, so the buffer is sized before the range check
    // runs; an out-of-range level maps to size 0 in levelBufferSize, so nothing is allocated
    // before the throw.
    explicit DeflateStream(int level)
        : m_level(level)
        , m_levelBuffer(levelBufferSize(level)) {
        if (level < 0 || level > ISAL_DEF_MAX_LEVEL)
            throw std::invalid_argument("deflate level out of range");
    }

    // Starts an independent stream on `input`.
    isal_zstream* start(std::string& input, bool final) {
        // Resetting the whole state here means each chunk starts with no history from the chunk
        // this stream compressed before; this independence is what lets compressed chunks be
        // concatenated.
        isal_deflate_init(&m_stream);
        m_stream.level = static_cast<std::uint32_t>(m_level);
        // Level 0 has no level buffer (levelBufferSize gives 0), so igzip is handed a null pointer
        // and size 0.
        m_stream.level_buf = m_levelBuffer.empty() ? nullptr : m_levelBuffer.data();
        m_stream.level_buf_size = static_cast<std::uint32_t>(m_levelBuffer.size());
        // A non-final chunk ends with FULL_FLUSH so igzip closes it byte-aligned without the final
        // bit; only the last chunk sets end_of_stream.
        m_stream.end_of_stream = final ? 1 : 0;
        m_stream.flush = final ? NO_FLUSH : FULL_FLUSH;
        m_stream.next_in = reinterpret_cast<std::uint8_t*>(input.data());
        m_stream.avail_in = static_cast<std::uint32_t>(input.size());
        return &m_stream;
    }

private:
    // Levels 1 to 3 get igzip's default buffer sizes; level 0 and anything else get 0.
    static std::size_t levelBufferSize(int level) {
        switch (level) {
        case 1:
            return ISAL_DEF_LVL1_DEFAULT;
        case 2:
            return ISAL_DEF_LVL2_DEFAULT;
        case 3:
            return ISAL_DEF_LVL3_DEFAULT;
        default:
            return 0;
        }
    }

    int m_level;
    std::vector<std::uint8_t> m_levelBuffer;
    isal_zstream m_stream{};
};

// The in-flight limit is 2 * workers + 1, e.g. 3 chunks for one worker; crc32(0, nullptr, 0) gives
// zlib's starting CRC, which handOnDone then combines chunk by chunk.
DeflatePipeline::DeflatePipeline(OutputSink& sink, int workers, int level)
    : m_sink(sink)
    , m_level(level)
    , m_maxInFlight(static_cast<std::size_t>(workers > 0 ? 2 * workers + 1 : 1))
    , m_crc(static_cast<std::uint32_t>(crc32(0, nullptr, 0))) {
    m_pending.reserve(kChunkSize);
    // If starting a thread throws, the threads already started are joined first; the destructor
    // does not run for a failed constructor, and destroying a joinable std::thread would call
    // std::terminate.
    try {
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { runWorker(); });
    } catch (...) {
        stopWorkers();
        throw;
    }
}

DeflatePipeline::~DeflatePipeline() {
    stopWorkers();
}

// m_stopping is set under the mutex so a waiting worker's predicate sees it; a worker returns at
// its next check even if chunks remain, so queued chunks are dropped.
void DeflatePipeline::stopWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workAvailable.notify_all();
    for (std::thread& worker : m_workers)
        if (worker.joinable())
            worker.join();
}

// Every queued chunk except the last holds exactly kChunkSize bytes; e.g. 2.5 MiB written into an
// empty pipeline queues two chunks and leaves 0.5 MiB pending.
void DeflatePipeline::write(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, kChunkSize - m_pending.size());
        m_pending.append(data, take);
        data += take;
        size -= take;
        if (m_pending.size() == kChunkSize)
            queue(false);
    }
}

// With final set, an empty chunk is still queued so the stream receives its final block;
// handOnDone(true) then waits until every chunk has been handed to the sink.
void DeflatePipeline::finish(bool final) {
    if (!m_pending.empty() || final)
        queue(final);
    handOnDone(true);
    m_finished = true;
}

// Compresses one chunk: independent of the chunks before it (a new stream),
// ended by a full flush (an empty stored block: byte-aligned, not final) or,
// for the final one, the final block.
void DeflatePipeline::compress(Chunk& chunk, DeflateStream& stream) {
    isal_zstream* z = stream.start(chunk.input, chunk.final);
    // A stored block's worth more than the input is the most deflate makes.
    chunk.output.resize(chunk.input.size() + chunk.input.size() / 8 + 1024);
    // When the output fills before igzip reaches the expected state, the buffer doubles and
    // deflate resumes; next_out is recomputed from produced because resize may move the data.
    std::size_t produced = 0;
    for (;;) {
        z->next_out = reinterpret_cast<std::uint8_t*>(chunk.output.data() + produced);
        z->avail_out = static_cast<std::uint32_t>(chunk.output.size() - produced);
        if (isal_deflate(z) != COMP_OK)
            throw std::runtime_error("deflate failed");
        produced = chunk.output.size() - z->avail_out;
        // A chunk is complete only when all its input is consumed and igzip has either ended the
        // stream (final chunk) or is waiting for a new block header after the flush.
        const bool complete =
            z->avail_in == 0 && (chunk.final ? z->internal_state.state == ZSTATE_END
                                             : z->internal_state.state == ZSTATE_NEW_HDR);
        if (complete)
            break;
        chunk.output.resize(chunk.output.size() * 2);
    }
    chunk.output.resize(produced);
    // The CRC covers the uncompressed input of this chunk alone; handOnDone joins it to m_crc with
    // crc32_combine, which needs rawLength.
    chunk.crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.input.data()),
                                         static_cast<uInt>(chunk.input.size())));
    chunk.rawLength = chunk.input.size();
    // Swapping with an empty string frees the input memory right away, so a compressed chunk
    // waiting in the queue holds only its output.
    std::string().swap(chunk.input);
}

void DeflatePipeline::queue(bool final) {
    auto chunk = std::make_unique<Chunk>();
    // The swap moves the pending bytes without copying them; m_pending is left without capacity,
    // so it is reserved again below.
    chunk->input.swap(m_pending);
    chunk->final = final;
    m_rawSize += chunk->input.size();
    m_pending.reserve(kChunkSize);
    // Without workers, one DeflateStream is created on first use, and each chunk is compressed,
    // marked done and handed on at once.
    if (m_workers.empty()) {
        if (!m_ownStream)
            m_ownStream = std::make_unique<DeflateStream>(m_level);
        compress(*chunk, *m_ownStream);
        chunk->done = true;
        m_chunks.push_back(std::move(chunk));
        handOnDone(true);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_chunks.push_back(std::move(chunk));
    }
    m_workAvailable.notify_one();
    // Returns at once while the head chunk is unfinished and fewer than m_maxInFlight chunks are
    // queued; otherwise it waits, which bounds memory.
    handOnDone(false);
}

// Hands the finished chunks at the head of the queue to the sink; waits
// while too many are in flight, or until all are done (waitForAll).
void DeflatePipeline::handOnDone(bool waitForAll) {
    // The lock is released before the sink write, so workers keep compressing while the producer
    // writes.
    for (;;) {
        std::unique_ptr<Chunk> head;
        {
            std::unique_lock lock(m_mutex);
            rethrowWorkerError();
            if (m_chunks.empty())
                return;
            if (!m_chunks.front()->done) {
                if (!waitForAll && m_chunks.size() < m_maxInFlight)
                    return;
                // Wakes when the head chunk is done or when any worker has failed, even if that
                // failure came from a different chunk.
                m_chunkDone.wait(lock, [this] { return m_chunks.front()->done || m_workerError; });
                rethrowWorkerError();
            }
            head = std::move(m_chunks.front());
            m_chunks.pop_front();
        }
        m_sink.write(head->output.data(), head->output.size());
        m_compressedSize += head->output.size();
        m_crc = static_cast<std::uint32_t>(
            crc32_combine(m_crc, head->crc, static_cast<z_off_t>(head->rawLength)));
    }
}

void DeflatePipeline::rethrowWorkerError() {
    if (m_workerError)
        std::rethrow_exception(m_workerError);
}

// Each worker owns one DeflateStream, created on its first chunk, so the level buffer is allocated
// once per thread.
void DeflatePipeline::runWorker() {
    std::unique_ptr<DeflateStream> stream;
    for (;;) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workAvailable.wait(lock, [&] {
                if (m_stopping)
                    return true;
                for (auto& queued : m_chunks)
                    if (!queued->taken) {
                        chunk = queued.get();
                        return true;
                    }
                return false;
            });
            if (m_stopping)
                return;
            // Marking the chunk taken under the lock keeps two workers off the same chunk;
            // compress then runs unlocked, because only this worker touches the chunk until done
            // is set.
            chunk->taken = true;
        }
        try {
            if (!stream)
                stream = std::make_unique<DeflateStream>(m_level);
            compress(*chunk, *stream);
            // done is set under the mutex so the producer's wait predicate and its pop of the head
            // see a consistent value.
            std::lock_guard lock(m_mutex);
            chunk->done = true;
        } catch (...) {
            // Only the first error is kept; the failed chunk is never marked done, and the
            // producer wakes on m_workerError instead.
            std::lock_guard lock(m_mutex);
            if (!m_workerError)
                m_workerError = std::current_exception();
        }
        m_chunkDone.notify_all();
    }
}

// ---- DeflatedSpool

DeflatedSpool::DeflatedSpool(std::string directory)
    : m_directory(std::move(directory)) {}

DeflatedSpool::~DeflatedSpool() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// The buffer may grow past kMemoryLimit by one write before it spills; once a file exists, every
// later spill appends to it.
void DeflatedSpool::write(const char* data, std::size_t size) {
    m_buffer.append(data, size);
    if (m_buffer.size() > kMemoryLimit)
        spill();
}

void DeflatedSpool::spill() {
    if (m_fd < 0) {
        const std::string directory = m_directory.empty() ? temporaryDirectory() : m_directory;
        m_fd = openAnonymousFile(directory);
        if (m_fd < 0)
            throw EOutputError("Cannot create a temporary file in " + directory + ": " +
                               std::strerror(errno));
    }
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        // pwrite at m_fileSize appends without relying on the descriptor's file position.
        const ssize_t written = ::pwrite(m_fd, data, left, static_cast<off_t>(m_fileSize));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that stores zero bytes is reported as ENOSPC.
        if (written <= 0)
            throw EOutputError("Cannot write a temporary file in " +
                               (m_directory.empty() ? temporaryDirectory() : m_directory) + ": " +
                               std::strerror(written < 0 ? errno : ENOSPC));
        data += written;
        left -= static_cast<std::size_t>(written);
        m_fileSize += static_cast<std::uint64_t>(written);
    }
    m_buffer.clear();
}

// A pread that returns 0 before size bytes arrive (end of file) is reported as EIO.
void DeflatedSpool::readFile(std::uint64_t offset, std::size_t size, char* out) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EOutputError(std::string("Cannot read a temporary file: ") +
                               std::strerror(got < 0 ? errno : EIO));
        done += static_cast<std::size_t>(got);
    }
}
