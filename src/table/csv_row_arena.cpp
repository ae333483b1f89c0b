#include "table/csv_row_arena.h"

#include "table/large_block.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace {

constexpr std::size_t kAlignment = 8;
constexpr std::size_t kFirstChunkBytes = 64 * 1024;
constexpr std::size_t kLargestChunkBytes = 16 * 1024 * 1024;
// From this chunk size on the table is big and still growing: the next
// chunk is prepared on another thread.
constexpr std::size_t kPrepareAheadFrom = 4 * 1024 * 1024;

std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

CsvRowArena::~CsvRowArena() {
    release();
}

void* CsvRowArena::allocate(std::size_t bytes) {
    bytes = roundUp(std::max<std::size_t>(bytes, 1), kAlignment);
    if (static_cast<std::size_t>(m_end - m_next) < bytes)
        addChunk(bytes);
    void* block = m_next;
    m_next += bytes;
    return block;
}

void CsvRowArena::addChunk(std::size_t atLeast) {
    // Each chunk doubles the last one, up to the largest size; a request
    // larger than that gets a chunk of its own size.
    std::size_t size = m_chunks.empty() ? kFirstChunkBytes
                                        : std::min(m_chunks.back().size * 2, kLargestChunkBytes);
    size = std::max(size, roundUp(atLeast, kAlignment));
    m_chunks.reserve(m_chunks.size() + 1);

    Chunk chunk{takePreparedChunk(size), size};
    if (!chunk.base)
        chunk.base = allocateLargeBlock(size);
    m_chunks.push_back(chunk);
    m_reservedBytes += size;
    m_next = static_cast<char*>(chunk.base);
    m_end = m_next + size;

    if (size >= kPrepareAheadFrom)
        prepareChunk(std::min(size * 2, kLargestChunkBytes));
}

void CsvRowArena::prepareChunk(std::size_t size) {
    m_preparedSize = size;
    try {
        m_prepared = std::async(std::launch::async, [size] {
            void* block = allocateLargeBlock(size);
            touchPages(block, size);
            return Chunk{block, size};
        });
    } catch (const std::system_error&) {
        // No thread to be had: the next chunk is mapped when it is needed.
    }
}

void* CsvRowArena::takePreparedChunk(std::size_t size) noexcept {
    if (!m_prepared.valid())
        return nullptr;
    try {
        // get() waits until the other thread is done.
        const Chunk prepared = m_prepared.get();
        if (prepared.size == size)
            return prepared.base;
        freeLargeBlock(prepared.base);
    } catch (const std::exception&) {
        // The preparation ran out of memory: the caller tries again itself.
    }
    return nullptr;
}

void CsvRowArena::release() noexcept {
    if (void* prepared = takePreparedChunk(m_preparedSize))
        freeLargeBlock(prepared);
    for (const Chunk& chunk : m_chunks)
        freeLargeBlock(chunk.base);
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_next = nullptr;
    m_end = nullptr;
    m_reservedBytes = 0;
}
