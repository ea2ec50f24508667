#pragma once
// Crockford base-32 digits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "result.hpp"
#include "run_id_error.hpp"

namespace vaskor::crockford {

// Upper-case digit alphabet, value order.
inline constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The value (0..31) of a digit, either case. With `aliases`, "O"/"o" read as
// 0 and "I"/"i"/"L"/"l" as 1; "U" is never a digit.
std::optional<std::uint8_t> digit_value(char c, bool aliases) noexcept;

// Decodes digits into a 64-bit value: each digit shifts the value left by 5
// bits and adds itself, so bits above 64 fall off. Aliases are accepted.
Result<std::uint64_t, CrockfordError> decode_u64(std::string_view digits);

}  // namespace vaskor::crockford
