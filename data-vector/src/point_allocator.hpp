// Allocator for long series: blocks of 2 MiB and more come from their own mapping, aligned and
// marked for huge pages where the system offers them, so that a growing series of hundreds of
// thousands of points costs a handful of page faults instead of thousands.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace vaskor {

inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

void* allocate_point_block(std::size_t bytes);
void free_point_block(void* block, std::size_t bytes) noexcept;

template <typename T>
struct PointAllocator {
    using value_type = T;

    PointAllocator() = default;
    template <typename U>
    explicit PointAllocator(const PointAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length{};
        }
        return static_cast<T*>(allocate_point_block(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { free_point_block(block, n * sizeof(T)); }

    friend bool operator==(const PointAllocator&, const PointAllocator&) { return true; }
};

}  // namespace vaskor
