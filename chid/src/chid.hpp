#pragma once
// A simulation's FDS job name: at most 50 bytes of UTF-8 text without "."
// and without a space, held inline.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor {

struct ChidError;

class Chid {
  public:
    static constexpr std::size_t kMaxLength = 50;

    constexpr Chid() noexcept = default;  // the empty CHID

    std::string_view as_str() const noexcept { return {bytes_.data(), length_}; }
    std::string to_string() const { return std::string(as_str()); }

    friend bool operator==(const Chid& a, const Chid& b) noexcept {
        return a.as_str() == b.as_str();
    }

  private:
    friend Result<Chid, ChidError> parse_chid(std::string_view text);
    std::array<char, kMaxLength> bytes_{};
    std::uint8_t length_ = 0;
};

struct ChidError {
    enum class Kind : std::uint8_t { InvalidCharacter, TooLong };
    Kind kind = Kind::TooLong;
    // InvalidCharacter only: the "." or space and its byte offset.
    char32_t character = 0;
    std::size_t position = 0;

    friend bool operator==(const ChidError&, const ChidError&) = default;
};

// The expected-value text a JSON reader names when a CHID is not a string.
inline constexpr std::string_view kChidExpecting = "a CHID string";

Result<Chid, ChidError> parse_chid(std::string_view text);

// Display text of the error.
std::string to_string(const ChidError& error);

}  // namespace vaskor
