#pragma once
// Small UTF-8 helpers shared by the identifier parsers and the JSON reader.

#include <cstddef>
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

// Appends the UTF-8 encoding of `character` (a surrogate or a value above
// U+10FFFF is written as U+FFFD).
void append(std::string& out, char32_t character);

std::string encode(char32_t character);

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid(std::string_view text) noexcept;

// The first `count` characters of `text`; malformed bytes become U+FFFD.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace vaskor::utf8
