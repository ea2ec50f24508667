#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace zarnex {

// A signed 32-bit decimal integer with an optional leading "+" or "-".
// Errors as parse_u32's, and "number too small to fit in target type" for a
// value below the smallest.
Result<std::int32_t, std::string> parse_i32(std::string_view text);

}  // namespace zarnex
