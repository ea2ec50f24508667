#pragma once
// The pages the browser shows after it has posted the sign-in callback: the
// one of a callback taken, and the one of a callback of another sign-in.

#include <string_view>

namespace vaskor::auth {

// A complete HTML document (UTF-8) that follows the system's light or dark
// preference.
std::string_view sign_in_received_page();

// The same look, saying that the answer was not taken.
std::string_view sign_in_refused_page();

}  // namespace vaskor::auth
