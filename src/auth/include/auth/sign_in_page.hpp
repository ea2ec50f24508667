#pragma once
// The page the browser shows after it has posted the sign-in callback.

#include <string_view>

namespace vaskor::auth {

// A complete HTML document (UTF-8) that follows the system's light or dark
// preference.
std::string_view sign_in_received_page();

}  // namespace vaskor::auth
