#pragma once
// A ULID: a 128-bit value written as 26 Crockford base-32 characters.

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"
#include "run_id_error.hpp"

namespace vaskor {

struct Ulid {
    std::uint64_t high = 0;  // bits 127..64
    std::uint64_t low = 0;   // bits 63..0

    friend bool operator==(Ulid, Ulid) = default;
    friend auto operator<=>(Ulid, Ulid) = default;
};

inline constexpr std::size_t kUlidLength = 26;

// Reads 26 Crockford base-32 digits (either case, no aliases); the low 128
// bits of the 130-bit number are the value.
Result<Ulid, UlidError> decode_ulid(std::string_view text);

// The 26-character upper-case text.
std::string encode_ulid(Ulid ulid);

}  // namespace vaskor
