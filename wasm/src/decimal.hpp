#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace zarnex {

// The decimal digits of a number (std::to_string would bring in the C
// library's formatted output, which the WebAssembly build cannot use).
inline std::string decimal(std::uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace zarnex
