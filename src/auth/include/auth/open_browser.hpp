#pragma once
// Opening a URL in the system's default browser, and the UTF-16 form of a
// text for the Windows calls that do it there.

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace vaskor::auth {

enum class IoErrorKind { InvalidInput, NotFound, Other };

struct IoError {
    IoErrorKind kind = IoErrorKind::Other;
    std::string message;
};

// Hands `url` to the desktop's default URL handler: on Windows the shell's
// "open" verb, elsewhere xdg-open started directly (no shell, so the URL
// cannot change the command). Answers whether the request was accepted.
Result<bool, IoError> open_browser(const std::string& url);

// The NUL-terminated UTF-16 form of a UTF-8 text. A text holding a NUL fails
// with "strings passed to WinAPI cannot contain NULs" (kind InvalidInput).
Result<std::vector<char16_t>, IoError> to_wide_string(std::string_view text);

}  // namespace vaskor::auth
