#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaskor::updater {

// Strict standard Base64 (with padding, no line breaks or spaces). Answers
// nothing when the text is not exactly such an encoding.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace vaskor::updater
