#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarnex {

// The module's reply documents: {"ok":...} or {"error":{"message",
// "line","column"}}, compact JSON.

// The Analysis of an FDS text (UTF-8) with `process_count` processes
// (0: no allocation).
std::string analyse_json(std::string_view bytes, std::uint32_t process_count);

// The Allocation of a JSON array of mesh cells to `process_count` processes.
std::string allocate_json(std::string_view bytes, std::uint32_t process_count);

}  // namespace zarnex
