#pragma once
// UUIDs: the usual text forms in, the lower-case hyphenated form out.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor::cli {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const Uuid&, const Uuid&) = default;
};

// Accepts 32 hex digits, the 8-4-4-4-12 hyphenated form, that form between
// braces, and "urn:uuid:" followed by the hyphenated form; hex digits in
// either case.
Result<Uuid, std::string> parse_uuid(std::string_view text);

// 36 characters, lower case, hyphenated.
std::string to_string(const Uuid& uuid);

// A new random (version 4) UUID.
Uuid new_v4_uuid();

}  // namespace vaskor::cli
