#include "point_allocator.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vaskor {

#if defined(__linux__)

namespace {

std::size_t round_up_to_block(std::size_t bytes) {
    return (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
}

}  // namespace

void* allocate_point_block(std::size_t bytes) {
    if (bytes < kLargeBlockBytes) return ::operator new(bytes);
    // Rounding up and the extra block must not wrap around.
    if (bytes > SIZE_MAX - 2 * kLargeBlockBytes) throw std::bad_alloc{};
    const std::size_t length = round_up_to_block(bytes);
    // Map one block more than needed and give back the parts outside the aligned range.
    void* const mapped = ::mmap(nullptr, length + kLargeBlockBytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc{};
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + length;
    const std::uintptr_t mapped_end = start + length + kLargeBlockBytes;
    if (mapped_end > tail) ::munmap(reinterpret_cast<void*>(tail), mapped_end - tail);
    void* const block = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block works the same.
    ::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void free_point_block(void* block, std::size_t bytes) noexcept {
    if (bytes < kLargeBlockBytes) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, round_up_to_block(bytes));
}

#else

void* allocate_point_block(std::size_t bytes) {
    return ::operator new(bytes);
}
void free_point_block(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

#endif

}  // namespace vaskor
