/*
 * Hands out big memory blocks: requests of 2 MiB or more are rounded up to a multiple of 2 MiB and
 * aligned to it, and smaller ones come from malloc; std::free releases both kinds. touchPages
 * faults a block in by writing one byte per 4 KiB page.
 */
#include "base/large_block.h"

#include <cstdlib>
#include <exception>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

} // namespace

void* allocateLargeBlock(std::size_t bytes) {
    void* block = nullptr;
    if (bytes >= kHugePageBytes) {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 5 MiB
        // becomes 6 MiB.
        const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        block = std::aligned_alloc(kHugePageBytes, rounded);
#ifdef MADV_HUGEPAGE
        // Only advice: where huge pages are off, the block works with small pages.
        if (block)
            ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
    } else {
        // A zero-byte request asks for one byte, so a null result means only failure.
        block = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (!block)
        throw std::bad_alloc();
    return block;
}

void freeLargeBlock(void* block) noexcept {
    std::free(block);
}

void touchPages(void* block, std::size_t size) noexcept {
    constexpr std::size_t kPageBytes = 4096;
    auto* bytes = static_cast<volatile char*>(block);
    for (std::size_t offset = 0; offset < size; offset += kPageBytes)
        bytes[offset] = 0;
}

std::future<void> touchPagesInBackground(void* block, std::size_t size) noexcept {
    try {
        return std::async(std::launch::async, [block, size] { touchPages(block, size); });
    } catch (const std::exception&) {
        // An exception from std::async yields an empty future.
        return {};
    }
}
