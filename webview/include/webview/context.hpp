#pragma once
// The application context: the compiled-in configuration that the runtime
// reads (package, windows, plug-in settings, permissions, file scope,
// embedded pages). Built once before the application is built, read-only
// afterwards.

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace webview {

struct PackageInfo {
    std::string product_name;
    std::string identifier;  // the per-user directories derive from it
    std::string version;     // a semantic version text, e.g. "0.14.1"
    std::string package_name;
    std::string description;
};

// One configured window. Defaults are the runtime's own.
struct WindowConfig {
    std::string label = "main";
    bool create = true;  // created by the runtime before the setup hook
    std::string url = "index.html";
    double width = 800;
    double height = 600;
    std::string title;
    bool drag_drop_enabled = true;  // the runtime intercepts file drops
    std::optional<std::string> user_agent;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool focus = true;
    bool visible = true;
    bool decorations = true;
    bool shadow = true;
    bool center = false;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    bool javascript_enabled = true;
};

// The commands one set of windows may call ("plugin:<name>|<command>").
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;      // window labels (glob patterns)
    std::vector<std::string> permissions;  // allowed command keys
};

// Path patterns of the fs plug-in; `$APPLOCALDATA`-style variables.
struct FsScopeConfig {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

// One embedded file, served at `key` (e.g. "/index.html").
struct EmbeddedAsset {
    std::string_view key;
    std::span<const unsigned char> bytes;
};

struct Context {
    PackageInfo package;
    std::vector<WindowConfig> windows;
    // Settings per plug-in name, e.g. plugins["updater"].
    nlohmann::json plugins = nlohmann::json::object();
    std::vector<std::string> icons;
    std::vector<Capability> capabilities;
    FsScopeConfig fs_scope;
    // Content-security policy to inject; none when empty.
    std::optional<std::string> csp;
    // Inject the page API as the global window.__VASKOR__.
    bool global_api = true;
    // When set, pages load from this development server instead of `assets`.
    std::optional<std::string> dev_url;
    std::vector<EmbeddedAsset> assets;
};

}  // namespace webview
