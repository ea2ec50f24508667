#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnex {

// Describes the first fault of text that is not valid UTF-8: "invalid utf-8
// sequence of N bytes from index I" (N counts the bytes that cannot start or
// continue a character) or "incomplete utf-8 byte sequence from index I"
// (the text ends inside a character). Nothing when the text is valid.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace zarnex
