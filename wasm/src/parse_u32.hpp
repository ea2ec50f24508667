#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace zarnex {

// An unsigned 32-bit decimal integer with an optional leading "+". Errors:
// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type".
Result<std::uint32_t, std::string> parse_u32(std::string_view text);

}  // namespace zarnex
