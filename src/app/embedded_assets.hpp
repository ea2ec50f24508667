#pragma once
// The built front end, embedded in the program at build time.

#include <vector>

#include "webview/context.hpp"

namespace vaskor {

// Every file of the front end's build output, keyed by its path ("/index.html",
// "/assets/main-<hash>.js", ...).
std::vector<webview::EmbeddedAsset> embedded_assets();

}  // namespace vaskor
