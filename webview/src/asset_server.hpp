#pragma once
// Serves the embedded pages from memory.

#include <string_view>
#include <vector>

#include "webview/context.hpp"
#include "webview/platform.hpp"

namespace webview {

// Content-Type for a file name, by extension ("application/octet-stream"
// when unknown).
std::string_view content_type_for(std::string_view path);

// The asset under `path` (query and fragment ignored, "/" means
// "/index.html"), 200 with its Content-Type; 404 for an unknown key.
AssetResponse serve_asset(const std::vector<EmbeddedAsset>& assets, std::string_view path);

}  // namespace webview
