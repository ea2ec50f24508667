#pragma once
// A run identifier: one unsigned 64-bit number. Written "vkr-" and 16 hex
// digits, or "sir-" and 8 base-36 digits for spot-request runs (top 16 bits
// 0x1111); also read as "vkr_" and 13 Crockford base-32 characters.

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"
#include "run_id_error.hpp"

namespace vaskor {

class RunId {
  public:
    static constexpr std::uint64_t kSpotRequestTag = 0x1111;
    static constexpr std::uint64_t kSpotRequestBase = kSpotRequestTag << 48;

    constexpr RunId() noexcept = default;
    constexpr explicit RunId(std::uint64_t value) noexcept : value_(value) {}

    constexpr std::uint64_t value() const noexcept { return value_; }
    constexpr bool is_spot_request() const noexcept { return (value_ >> 48) == kSpotRequestTag; }

    friend bool operator==(RunId, RunId) = default;
    friend auto operator<=>(RunId, RunId) = default;

  private:
    std::uint64_t value_ = 0;
};

// The expected-value text a JSON reader names when a run id is not a string.
inline constexpr std::string_view kRunIdExpecting = "a run id beginning with \"vkr-\"";

Result<RunId, RunIdError> parse_run_id(std::string_view text);
std::string format_run_id(RunId id);

}  // namespace vaskor
