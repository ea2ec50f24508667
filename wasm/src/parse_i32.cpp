/*
 * Reads a signed 32-bit integer by taking off a leading minus, letting parse_u32 read the
 * magnitude and any plus, then negating in 64 bits so both range checks see the true value.
 */
#include "parse_i32.hpp"

#include "parse_u32.hpp"

namespace zarnex {

Result<std::int32_t, std::string> parse_i32(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
        // Without this check "-+1" would pass, since parse_u32 takes its own leading plus; "-"
        // alone also ends here.
        if (text.empty() || text.front() == '+') {
            return std::string("invalid digit found in string");
        }
    }
    auto magnitude = parse_u32(text);
    if (!magnitude) {
        if (negative && magnitude.error() == "number too large to fit in target type") {
            return std::string("number too small to fit in target type");
        }
        return magnitude.error();
    }
    const std::int64_t value =
        negative ? -std::int64_t{magnitude.value()} : std::int64_t{magnitude.value()};
    if (value > INT32_MAX) return std::string("number too large to fit in target type");
    if (value < INT32_MIN) return std::string("number too small to fit in target type");
    return static_cast<std::int32_t>(value);
}

}  // namespace zarnex
