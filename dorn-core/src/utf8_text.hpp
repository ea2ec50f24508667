// UTF-8 checks and white-space trimming for lines of text.
#pragma once

#include <string_view>

namespace vaskor {

bool is_valid_utf8(std::string_view bytes);

bool is_ascii(std::string_view bytes);

// Removes leading and trailing Unicode white space (the White_Space property: ASCII blanks,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
// `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace vaskor
