#pragma once
// Strict UTF-8 validation with the position and kind of the first fault.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vaskor::auth {

struct Utf8Error {
    // Bytes before the fault that form whole characters.
    std::size_t valid_up_to = 0;
    // Length of the invalid sequence, or no value when the input ends in the
    // middle of a character.
    std::optional<std::size_t> error_len;

    // "invalid utf-8 sequence of {} bytes from index {}" or
    // "incomplete utf-8 byte sequence from index {}".
    std::string message() const;
    bool operator==(const Utf8Error&) const = default;
};

// No value when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::optional<Utf8Error> check_utf8(std::string_view bytes);

inline bool is_utf8(std::string_view bytes) {
    return !check_utf8(bytes).has_value();
}

}  // namespace vaskor::auth
