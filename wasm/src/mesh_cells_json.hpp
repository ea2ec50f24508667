#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace zarnex {

// Reads a JSON array of unsigned 32-bit integers, such as "[100,50]". The
// error names what was wrong and where, as "... at line L column C" (both
// counted from 1).
Result<std::vector<std::uint32_t>, std::string> read_mesh_cells_json(std::string_view json);

}  // namespace zarnex
