#pragma once
// The display text of a system error: "{message} (os error {code})".

#include <string>

namespace vaskor::auth {

std::string os_error_text(int code);

}  // namespace vaskor::auth
