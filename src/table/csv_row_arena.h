#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

// CsvRowArena: where the blocks of the rows a table holds live.
//
// Blocks are carved one after the other from large chunks and are never
// freed one by one: a row that leaves the table (deleted, or replaced by an
// edited copy) leaves its bytes behind until the table lets go of all its
// rows at once (release). That makes storing a row a pointer bump instead of
// a malloc, and dropping a million rows a handful of unmaps.
//
// Chunk sizes grow geometrically from 64 KiB, so a small table stays small;
// the large ones use huge pages (see large_block.h). Once the chunks are
// large, the next one is mapped ahead and its pages are touched on another
// thread (touchPagesInBackground) while the current one fills: the kernel's zeroing of fresh pages,
// which on virtual machines costs as much as building the rows, then runs beside the filling
// instead of inside it. At most one such chunk is prepared (16 MiB); it is freed with the rest when
// unused.
//
// Not copyable; moving is not needed (the table owns one for its lifetime).
// Its filled chunks can leave it as a Chunks value (takeChunks), which keeps
// the blocks of rows that left the table alive, e.g. for an undo, and come
// back later (adoptChunks).
class CsvRowArena {
    struct Chunk {
        void* base; // from allocateLargeBlock
        std::size_t size;
    };

public:
    // Chunks taken out of an arena: they are freed when this value goes,
    // unless an arena adopted them first. Move-only.
    class Chunks {
    public:
        Chunks() = default;
        Chunks(Chunks&& other) noexcept;
        Chunks& operator=(Chunks&& other) noexcept;
        Chunks(const Chunks&) = delete;
        Chunks& operator=(const Chunks&) = delete;
        ~Chunks();

        // Bytes of the chunks.
        std::size_t bytes() const noexcept { return m_bytes; }
        bool empty() const noexcept { return m_list.empty(); }

    private:
        friend class CsvRowArena;
        void freeAll() noexcept;
        std::vector<Chunk> m_list;
        std::size_t m_bytes = 0;
    };

    CsvRowArena() = default;
    CsvRowArena(const CsvRowArena&) = delete;
    CsvRowArena& operator=(const CsvRowArena&) = delete;
    ~CsvRowArena();

    // Room for `bytes` bytes, aligned to `alignment` (a power of two up to
    // 8). Throws std::bad_alloc when the system has no memory left.
    void* allocate(std::size_t bytes, std::size_t alignment = 8);

    // Counts the times any arena gave memory back (release, or chunks taken
    // out and freed): a block address seen before a change of this number
    // may since hold another block. Any thread.
    static std::uint64_t generation() noexcept {
        return s_generation.load(std::memory_order_acquire);
    }

    // Frees every chunk. REQUIRES: no row refers to a block of this arena.
    void release() noexcept;

    // Hands every filled chunk over and starts afresh, as release() does,
    // except that the blocks stay valid as long as the returned value (or
    // the arena that adopts it) lives.
    Chunks takeChunks() noexcept;
    // The chunks join this arena and are freed with its own at release();
    // new blocks still come from the arena's current chunk. Throws
    // std::bad_alloc (then `chunks` keeps them).
    void adoptChunks(Chunks&& chunks);

    // Bytes of all chunks (reserved address space, not all of it touched).
    std::size_t reservedBytes() const noexcept { return m_reservedBytes; }

private:
    void addChunk(std::size_t atLeast);
    // Frees chunks and counts a new generation.
    static void freeChunks(const std::vector<Chunk>& chunks) noexcept;
    static inline std::atomic<std::uint64_t> s_generation{0};
    // Maps the next chunk of `size` bytes and touches its pages on another
    // thread. Nothing is prepared when the memory is not there.
    void prepareChunk(std::size_t size) noexcept;
    // The prepared chunk once its pages are touched ({nullptr, 0} when
    // there is none); the arena no longer holds it.
    Chunk takePreparedChunk() noexcept;

    std::vector<Chunk> m_chunks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_reservedBytes = 0;
    Chunk m_prepared{nullptr, 0};
    std::future<void> m_preparedTouched;
};
