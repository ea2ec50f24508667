#pragma once
// IPv4 and IPv6 addresses in their text forms.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor::cli {

struct IpAddress {
    enum class Family : std::uint8_t { V4, V6 };
    Family family = Family::V4;
    // V4 uses the first 4 bytes; network order.
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Dotted-quad IPv4 (no leading zeros) or IPv6 text (no zone); fails with
// "invalid IP address syntax".
Result<IpAddress, std::string> parse_ip_address(std::string_view text);

std::string to_string(const IpAddress& address);

}  // namespace vaskor::cli
