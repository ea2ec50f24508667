#pragma once
// The UTF-8 decoder: one character at a time, and the first fault of text
// that is not well-formed UTF-8. Free of any library beyond the standard
// one's strings, so that the WebAssembly analyser builds it too.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vaskor::utf8 {

// One decoded character and the number of bytes it took. A malformed
// sequence decodes as U+FFFD taking one byte.
struct Decoded {
    char32_t character;
    std::size_t length;
};

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character starting at byte `at` of `text` (at < text.size()).
Decoded decode_at(std::string_view text, std::size_t at) noexcept;

// Where and how text stops being well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
struct Fault {
    // Bytes before the fault, all of them whole characters.
    std::size_t valid_up_to = 0;
    // Bytes from `valid_up_to` that cannot start or continue a character
    // (1 to 3), or no value when the text ends inside a character.
    std::optional<std::size_t> error_len;
    bool operator==(const Fault&) const = default;
};

std::optional<Fault> first_fault(std::string_view text) noexcept;

// True when `text` is well-formed UTF-8.
bool is_valid(std::string_view text) noexcept;

// "invalid utf-8 sequence of {} bytes from index {}" or
// "incomplete utf-8 byte sequence from index {}".
std::string fault_message(const Fault& fault);

}  // namespace vaskor::utf8
