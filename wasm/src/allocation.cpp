#include "allocation.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <utility>

namespace zarnex {

Allocation allocate_cells(std::span<const std::uint32_t> cells, std::uint32_t process_count) {
    Allocation allocation;
    allocation.processes.resize(process_count);
    allocation.mesh_process.assign(cells.size(), 0);

    std::vector<std::uint32_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return cells[a] > cells[b]; });

    // Only the first min(P, n) processes can ever receive a mesh: an unused
    // process always has the smallest total, so the lowest unused number is
    // picked before any higher one.
    using Entry = std::pair<std::uint64_t, std::uint32_t>;  // (total, process)
    std::vector<Entry> heap;
    const auto candidates = std::min<std::size_t>(process_count, cells.size());
    heap.reserve(candidates);
    for (std::uint32_t p = 0; p < candidates; ++p) heap.emplace_back(0, p);
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> least(std::greater<>{},
                                                                         std::move(heap));
    for (const auto mesh : order) {
        auto [total, process] = least.top();
        least.pop();
        allocation.mesh_process[mesh] = process;
        least.emplace(total + cells[mesh], process);
    }
    // Fill each process's list in the order its meshes were given.
    std::vector<std::uint32_t> counts(candidates, 0);
    for (const auto process : allocation.mesh_process) ++counts[process];
    for (std::size_t p = 0; p < candidates; ++p) allocation.processes[p].meshes.reserve(counts[p]);
    for (const auto mesh : order) {
        auto& target = allocation.processes[allocation.mesh_process[mesh]];
        target.meshes.push_back(cells[mesh]);
        target.total += cells[mesh];
    }
    return allocation;
}

}  // namespace zarnex
