#pragma once

namespace webview {

// The runtime's own version (answered by "plugin:app|shell_version").
inline constexpr const char* kRuntimeVersion = "1.0.0";

}  // namespace webview
