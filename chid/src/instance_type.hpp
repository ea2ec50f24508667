#pragma once
// The compute size of a run, named by texts such as "m4.large" or "cores16".

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor {

enum class InstanceType : std::uint8_t {
    MLarge,
    MXLarge,
    M2XLarge,
    CLarge,
    CXLarge,
    C2XLarge,
    Cores1,
    Cores2,
    Cores3,
    Cores4,
    Cores5,
    Cores6,
    Cores7,
    Cores8,
    Cores9,
    Cores10,
    Cores11,
    Cores12,
    Cores13,
    Cores14,
    Cores15,
    Cores16,
    Cores17,
    Cores18,
    Cores19,
    Cores20,
    Cores21,
    Cores22,
    Cores23,
    Cores24,
    Cores25,
    Cores26,
    Cores27,
    Cores28,
    Cores29,
    Cores30,
    Cores31,
    Cores32,
};

// The core-count size for 1..32 cores.
constexpr InstanceType cores_instance_type(unsigned cores) noexcept {
    return static_cast<InstanceType>(static_cast<unsigned>(InstanceType::Cores1) + cores - 1);
}

inline constexpr std::string_view kUnknownInstanceType = "Unknown instance type";

// The expected-value text a JSON reader names when an instance type is not a string.
inline constexpr std::string_view kInstanceTypeExpecting = "an instance type";

// Matches the text without regard to case; fails with "Unknown instance type".
Result<InstanceType, std::string> parse_instance_type(std::string_view text);

}  // namespace vaskor
