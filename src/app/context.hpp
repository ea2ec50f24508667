#pragma once
// The compiled-in application context.

#include <string>
#include <vector>

#include "webview/context.hpp"

namespace vaskor {

// The plug-in commands that the window `main` may call.
const std::vector<std::string>& main_window_permissions();

// Builds the application context: package, the window, plug-in settings,
// icons, permissions, file scope and the embedded pages.
webview::Context build_context();

}  // namespace vaskor
