#include "parse_u32.hpp"

namespace zarnex {

Result<std::uint32_t, std::string> parse_u32(std::string_view text) {
    if (text.empty()) return std::string("cannot parse integer from empty string");
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::string("invalid digit found in string");
    // Digits are read from the left and the first fault ends the parse: a
    // value that no longer fits is reported even when a bad digit follows.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::string("invalid digit found in string");
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::string("number too large to fit in target type");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace zarnex
