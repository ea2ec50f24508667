#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "allocation.hpp"
#include "result.hpp"

namespace zarnex {

// The cells of every mesh, and their allocation when a process count was
// asked for.
struct Analysis {
    std::vector<std::uint32_t> mesh_cells;
    std::optional<Allocation> allocation;
};

// An error as the user sees it: line and column count from 1.
struct AnalysisError {
    std::string message;
    std::optional<std::uint32_t> line;
    std::optional<std::uint32_t> column;
    friend bool operator==(const AnalysisError&, const AnalysisError&) = default;
};

// Reads the text, counts the cells of its meshes and, with a process count
// above 0, allocates them to that many processes.
Result<Analysis, AnalysisError> analyse(std::string_view text, std::uint32_t process_count);

}  // namespace zarnex
