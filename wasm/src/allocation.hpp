#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zarnex {

// One MPI process of an allocation: the sum of its meshes' cells and those
// cells in the order the meshes were given to it. The total is kept in 64
// bits so that it stays exact for any number of meshes.
struct MpiProcessAllocation {
    std::uint64_t total = 0;
    std::vector<std::uint32_t> meshes;
    friend bool operator==(const MpiProcessAllocation&, const MpiProcessAllocation&) = default;
};

// The processes in number order, and for each mesh in file order the
// process that received it.
struct Allocation {
    std::vector<MpiProcessAllocation> processes;
    std::vector<std::uint32_t> mesh_process;
    friend bool operator==(const Allocation&, const Allocation&) = default;
};

// Gives the meshes, largest first (equal meshes in file order), each to the
// process with the smallest total, the lowest-numbered among equals.
// `process_count` must be at least 1.
Allocation allocate_cells(std::span<const std::uint32_t> cells, std::uint32_t process_count);

}  // namespace zarnex
