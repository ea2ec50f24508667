/*
 * Checks allocate_cells against hand-worked cases. On a larger input it checks the rules every
 * result keeps: each mesh lands in exactly the process that mesh_process names, totals are the
 * sums of the meshes, and each process holds its meshes largest first.
 */
#include "allocation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace zarnex {
namespace {

using Cells = std::vector<std::uint32_t>;

// One case: the meshes' cells in file order, the process count, and the expected processes (total,
// meshes) with each mesh's process.
struct AllocationCase {
    const char* name;
    Cells cells;
    std::uint32_t processes;
    Allocation expected;
};

class AllocateCells : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(AllocateCells, GivesLargestFirstToTheLeastLoadedProcess) {
    EXPECT_EQ(allocate_cells(GetParam().cells, GetParam().processes), GetParam().expected);
}

// In lowest_number_wins_ties, 100 goes to process 0 (both empty), and 50 and 50 go to process 1.
// Then 30 meets totals of 100 and 100 and goes to process 0, giving 130 and 100. In
// equal_cells_keep_file_order the two meshes of 5 go to processes 1 and 2 in file order.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocateCells,
    ::testing::Values(AllocationCase{"single_mesh", {6000}, 1, {{{6000, {6000}}}, {0}}},
                      AllocationCase{"lowest_number_wins_ties",
                                     {100, 50, 50, 30},
                                     2,
                                     {{{130, {100, 30}}, {100, {50, 50}}}, {0, 1, 1, 0}}},
                      AllocationCase{"equal_cells_keep_file_order",
                                     {5, 9, 5},
                                     3,
                                     {{{9, {9}}, {5, {5}}, {5, {5}}}, {1, 0, 2}}},
                      AllocationCase{"more_processes_than_meshes",
                                     {7, 3},
                                     4,
                                     {{{7, {7}}, {3, {3}}, {0, {}}, {0, {}}}, {0, 1}}},
                      AllocationCase{"no_meshes", {}, 2, {{{0, {}}, {0, {}}}, {}}},
                      AllocationCase{"empty_meshes_go_to_the_lowest_empty_process",
                                     {5, 0, 0},
                                     3,
                                     {{{5, {5}}, {0, {0, 0}}, {0, {}}}, {0, 1, 1}}},
                      AllocationCase{"one_process_takes_all_largest_first",
                                     {1, 3, 2},
                                     1,
                                     {{{6, {3, 2, 1}}}, {0, 0, 0}}},
                      AllocationCase{"totals_beyond_32_bits",
                                     {4000000000U, 4000000000U},
                                     1,
                                     {{{8000000000ULL, {4000000000U, 4000000000U}}}, {0, 0}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AllocateCells, EveryMeshIsGivenOnceAndTotalsAddUp) {
    Cells cells;
    // Multiplying by 7919 modulo 5000 spreads the sizes with repeats; 996 * 7919 stays well inside
    // 32 bits.
    for (std::uint32_t i = 0; i < 997; ++i) cells.push_back((i * 7919U) % 5000U);
    const auto allocation = allocate_cells(cells, 32);
    ASSERT_EQ(allocation.processes.size(), 32U);
    std::vector<Cells> given(32);
    for (std::size_t mesh = 0; mesh < cells.size(); ++mesh) {
        // at() throws if a mesh names a process past the 32.
        given.at(allocation.mesh_process[mesh]).push_back(cells[mesh]);
    }
    for (std::size_t p = 0; p < 32; ++p) {
        const auto& process = allocation.processes[p];
        EXPECT_EQ(process.total,
                  std::accumulate(process.meshes.begin(), process.meshes.end(), std::uint64_t{0}));
        auto sorted = process.meshes;
        std::sort(sorted.begin(), sorted.end());
        std::sort(given[p].begin(), given[p].end());
        EXPECT_EQ(sorted, given[p]) << "process " << p;
        // Ascending order read in reverse means the meshes never grow from first to last.
        EXPECT_TRUE(std::is_sorted(process.meshes.rbegin(), process.meshes.rend()))
            << "meshes are given largest first";
    }
}

}  // namespace
}  // namespace zarnex
