/*
 * Answers requests for embedded assets from an in-memory list and picks a Content-Type by file
 * extension. serve_asset strips the query and fragment, maps the root to "/index.html", then
 * searches the list linearly for an exact key.
 */
#include "asset_server.hpp"

#include <array>
#include <utility>

namespace webview {

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
    }};
    // Only the last segment is examined, so a dot in a directory, as in "/v1.2/readme", yields no
    // extension.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The last dot wins: "app.min.js" gives ".js". Matching is case-sensitive, so ".PNG" falls to
    // octet-stream.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const auto ext = name.substr(dot);
        for (const auto& [e, type] : kTypes) {
            if (e == ext) return type;
        }
    }
    return "application/octet-stream";
}

AssetResponse serve_asset(const std::vector<EmbeddedAsset>& assets, std::string_view path) {
    // "/app.js?v=3#x" becomes "/app.js". Cutting before the empty check makes "/?x" map to the
    // index too.
    const auto cut = path.find_first_of("?#");
    if (cut != std::string_view::npos) path = path.substr(0, cut);
    if (path.empty() || path == "/") path = "/index.html";
    for (const auto& asset : assets) {
        // Keys compare byte for byte, with no percent-decoding or ".." resolution.
        if (asset.key == path) {
            return AssetResponse{200, std::string(content_type_for(path)), asset.bytes};
        }
    }
    return AssetResponse{404, "text/plain; charset=utf-8", {}};
}

}  // namespace webview
