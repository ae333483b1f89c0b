#include "table/csv_row_arena.h"

#include "base/large_block.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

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

void* CsvRowArena::allocate(std::size_t bytes, std::size_t alignment) {
    alignment = std::clamp<std::size_t>(alignment, 1, kAlignment);
    bytes = std::max<std::size_t>(bytes, 1);
    // Chunks begin aligned to 8: aligning the offset aligns the address.
    const auto misaligned = reinterpret_cast<std::uintptr_t>(m_next) & (alignment - 1);
    const std::size_t padding = misaligned ? alignment - misaligned : 0;
    if (static_cast<std::size_t>(m_end - m_next) < padding + bytes) {
        addChunk(roundUp(bytes, kAlignment));
        void* block = m_next;
        m_next += bytes;
        return block;
    }
    m_next += padding;
    void* block = m_next;
    m_next += bytes;
    return block;
}

void CsvRowArena::freeChunks(const std::vector<Chunk>& chunks) noexcept {
    if (chunks.empty())
        return;
    // Counted before the memory goes, so that no reader can see an old
    // address with the old count once the memory is reused.
    s_generation.fetch_add(1, std::memory_order_acq_rel);
    for (const Chunk& chunk : chunks)
        freeLargeBlock(chunk.base);
}

void CsvRowArena::addChunk(std::size_t atLeast) {
    // Each chunk doubles the last one, up to the largest size; a request
    // larger than that gets a chunk of its own size.
    std::size_t size = m_chunks.empty() ? kFirstChunkBytes
                                        : std::min(m_chunks.back().size * 2, kLargestChunkBytes);
    size = std::max(size, roundUp(atLeast, kAlignment));
    m_chunks.reserve(m_chunks.size() + 1);

    Chunk chunk = takePreparedChunk();
    if (chunk.base && chunk.size != size) {
        freeLargeBlock(chunk.base);
        chunk.base = nullptr;
    }
    if (!chunk.base)
        chunk = Chunk{allocateLargeBlock(size), size};
    m_chunks.push_back(chunk);
    m_reservedBytes += size;
    m_next = static_cast<char*>(chunk.base);
    m_end = m_next + size;

    if (size >= kPrepareAheadFrom)
        prepareChunk(std::min(size * 2, kLargestChunkBytes));
}

void CsvRowArena::prepareChunk(std::size_t size) noexcept {
    try {
        m_prepared = Chunk{allocateLargeBlock(size), size};
    } catch (const std::bad_alloc&) {
        // The next chunk is mapped when it is needed, if it can be then.
        return;
    }
    m_preparedTouched = touchPagesInBackground(m_prepared.base, size);
}

CsvRowArena::Chunk CsvRowArena::takePreparedChunk() noexcept {
    if (m_preparedTouched.valid())
        m_preparedTouched.wait();
    m_preparedTouched = {};
    return std::exchange(m_prepared, Chunk{nullptr, 0});
}

CsvRowArena::Chunks::Chunks(Chunks&& other) noexcept
    : m_list(std::move(other.m_list))
    , m_bytes(std::exchange(other.m_bytes, 0)) {
    other.m_list.clear();
}

CsvRowArena::Chunks& CsvRowArena::Chunks::operator=(Chunks&& other) noexcept {
    if (this != &other) {
        freeAll();
        m_list = std::move(other.m_list);
        other.m_list.clear();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

CsvRowArena::Chunks::~Chunks() {
    freeAll();
}

void CsvRowArena::Chunks::freeAll() noexcept {
    freeChunks(m_list);
    m_list.clear();
    m_bytes = 0;
}

CsvRowArena::Chunks CsvRowArena::takeChunks() noexcept {
    freeLargeBlock(takePreparedChunk().base);
    Chunks taken;
    taken.m_list = std::move(m_chunks);
    taken.m_bytes = m_reservedBytes;
    m_chunks.clear();
    m_next = nullptr;
    m_end = nullptr;
    m_reservedBytes = 0;
    return taken;
}

void CsvRowArena::adoptChunks(Chunks&& chunks) {
    // In front, so that the last chunk stays the one being filled and the
    // next chunk's size still follows it.
    m_chunks.insert(m_chunks.begin(), chunks.m_list.begin(), chunks.m_list.end());
    m_reservedBytes += chunks.m_bytes;
    chunks.m_list.clear();
    chunks.m_bytes = 0;
}

void CsvRowArena::release() noexcept {
    freeLargeBlock(takePreparedChunk().base);
    freeChunks(m_chunks);
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_next = nullptr;
    m_end = nullptr;
    m_reservedBytes = 0;
}
