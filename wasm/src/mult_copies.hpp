#pragma once

#include <cstdint>

#include "fds_parse_error.hpp"
#include "namelist_group.hpp"
#include "result.hpp"

namespace zarnex {

// How many meshes FDS makes of one MESH line that names a MULT group with
// these parameters: one for every N from N_LOWER to N_UPPER when N_UPPER is
// given, else one for every combination of I, J and K from their _LOWER to
// their _UPPER (each 0 when not given), less the combinations that lie
// inside all three of the I, J and K _LOWER_SKIP to _UPPER_SKIP ranges (a
// range without both bounds holds none). A count above `limit` is answered
// as limit + 1. Errors carry the MULT group's position or the offending
// value's.
Result<std::uint64_t, FdsParseError> count_mult_copies(const Parameters& mult,
                                                       Position group_position,
                                                       std::uint64_t limit);

}  // namespace zarnex
