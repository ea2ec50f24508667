#pragma once

#include <cstdint>

#include "fds_parse_error.hpp"
#include "namelist_group.hpp"
#include "result.hpp"

namespace zarnex {

// The cells of one MESH group, I × J × K from its IJK parameter (10, 10, 10
// when it has none). Errors carry the group's position, or the offending
// value's.
Result<std::uint32_t, FdsParseError> count_mesh_cells(const Parameters& parameters,
                                                      Position group_position);

}  // namespace zarnex
