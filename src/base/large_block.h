#pragma once

#include <cstddef>
#include <future>
#include <new>

// Memory for big arrays (the table's row list, row blocks and sort keys).
//
// A block of 2 MiB or more is aligned to 2 MiB and advised for transparent
// huge pages: the first touch of fresh memory then costs one page fault per
// 2 MiB instead of one per 4 KiB, which on virtual machines is most of the
// time spent filling a million rows. Smaller blocks come from malloc.
// Both kinds are given back with freeLargeBlock.

// Throws std::bad_alloc when the memory is not there.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block) noexcept;

// Writes a zero into every page of [block, block + size), so that the
// kernel maps (and zeroes) them now, on the calling thread, instead of page
// by page at their first use later. The bytes are zeros afterwards.
void touchPages(void* block, std::size_t size) noexcept;

// touchPages on another thread, so that the kernel's zeroing runs beside the
// caller's work. The future is ready once the pages are mapped; it is empty
// when no thread could be started, and the pages are then mapped at their
// first use. The block must stay allocated until the future is ready.
std::future<void> touchPagesInBackground(void* block, std::size_t size) noexcept;

// A standard allocator over allocateLargeBlock, for the vectors of the
// table that grow to millions of entries.
template <class T> struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { freeLargeBlock(block); }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};
