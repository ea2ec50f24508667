#pragma once

#include <string>
#include <string_view>

namespace vaskor::updater {

// The operating system this program was built for, as the release endpoint's
// `{{target}}` names it: "linux", "windows" or "macos".
std::string_view build_target();

// The processor architecture this program was built for, as `{{arch}}` names
// it: "x86_64", "aarch64", "i686" or "armv7".
std::string_view build_arch();

// Fills `{{target}}`, `{{arch}}` and `{{current_version}}` in an endpoint URL,
// each value percent-encoded. Throws UpdateError when a `{{` is left that is
// not one of the three, so that no placeholder ever reaches the server.
std::string fill_endpoint(std::string_view url_template, std::string_view target,
                          std::string_view arch, std::string_view current_version);

}  // namespace vaskor::updater
