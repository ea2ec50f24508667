#pragma once
// The setup hook: opens the configured windows.

#include <string>
#include <string_view>

#include "webview/app_handle.hpp"
#include "webview/error.hpp"

namespace vaskor {

// "VaskorClient/" followed by the version.
std::string user_agent(std::string_view version);

// Creates every configured window, whatever its automatic-creation flag,
// with the user agent; the first failure ends it with that error.
webview::Status setup_hook(const webview::AppHandle& app);

}  // namespace vaskor
