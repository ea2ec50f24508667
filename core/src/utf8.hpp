#pragma once
// Small UTF-8 helpers shared by the identifier parsers and the JSON reader,
// on top of the decoder.

#include <cstddef>
#include <string>
#include <string_view>

#include "utf8_decoder.hpp"

namespace vaskor::utf8 {

// Appends the UTF-8 encoding of `character` (a surrogate or a value above
// U+10FFFF is written as U+FFFD).
void append(std::string& out, char32_t character);

std::string encode(char32_t character);

// The first `count` characters of `text`; malformed bytes become U+FFFD.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace vaskor::utf8
