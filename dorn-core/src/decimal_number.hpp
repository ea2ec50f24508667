// Reading decimal floating-point texts such as "0.123E-01", "600." or "-1e3".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vaskor {

// Accepts an optional sign, digits with an optional fraction (at least one digit in all) and an
// optional exponent; nothing else, not even blanks. A text too large for a double reads as
// infinity, one too small as zero.
std::optional<double> read_decimal_number(std::string_view text);

// ASCII digits only, no sign, within 0..2^64-1.
std::optional<std::uint64_t> read_unsigned_64(std::string_view text);

}  // namespace vaskor
