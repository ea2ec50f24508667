/*
 * Parses the text, counts the cells of each mesh and, when the process count is positive,
 * allocates the meshes to that many processes. A parse or counting error becomes a user-facing
 * error whose position counts from 1.
 */
#include "analysis.hpp"

#include "fds_file.hpp"

namespace zarnex {
namespace {

AnalysisError to_analysis_error(const FdsParseError& error) {
    AnalysisError result{error.display(), std::nullopt, std::nullopt};
    if (error.position) {
        result.line = error.position->line + 1;
        result.column = error.position->column + 1;
    }
    return result;
}

}  // namespace

Result<Analysis, AnalysisError> analyse(std::string_view text, std::uint32_t process_count) {
    auto file = FdsFile::from_reader(text);
    if (!file) return to_analysis_error(file.error());
    auto cells = file.value().mesh_cells();
    if (!cells) return to_analysis_error(cells.error());
    Analysis analysis{std::move(cells).value(), std::nullopt};
    // A process count of 0 leaves the allocation empty, so allocate_cells is never called with 0
    // processes.
    if (process_count > 0) analysis.allocation = allocate_cells(analysis.mesh_cells, process_count);
    return analysis;
}

}  // namespace zarnex
