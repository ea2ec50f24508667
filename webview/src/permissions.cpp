/*
 * Parses plugin command keys and grants a command on a window when a capability names a matching
 * window pattern and lists the exact key.
 */
#include "webview/permissions.hpp"

#include <fnmatch.h>

#include <algorithm>

namespace webview {

bool parse_plugin_command(std::string_view key, PluginCommand& out) {
    constexpr std::string_view prefix = "plugin:";
    if (!key.starts_with(prefix)) return false;
    key.remove_prefix(prefix.size());
    const auto bar = key.find('|');
    // Rejects an empty plugin or command, and the next line rejects a second bar. "plugin:fs|read"
    // parses; "plugin:|x", "plugin:fs|" and "plugin:a|b|c" do not.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == key.size()) return false;
    if (key.find('|', bar + 1) != std::string_view::npos) return false;
    out.plugin = std::string(key.substr(0, bar));
    out.command = std::string(key.substr(bar + 1));
    return true;
}

PermissionCheck::PermissionCheck(std::vector<Capability> capabilities)
    : capabilities_(std::move(capabilities)) {}

Status PermissionCheck::check(std::string_view command_key, std::string_view window_label) const {
    const std::string key(command_key);
    const std::string label(window_label);
    for (const auto& capability : capabilities_) {
        // Window patterns are shell globs matched by fnmatch with no flags, so "main*" covers
        // "main-2". The key must equal a listed permission exactly. The first capability that
        // grants it wins; if none does, the error names both the key and the label.
        const bool window_matches = std::any_of(
            capability.windows.begin(), capability.windows.end(),
            [&](const std::string& w) { return fnmatch(w.c_str(), label.c_str(), 0) == 0; });
        if (!window_matches) continue;
        if (std::find(capability.permissions.begin(), capability.permissions.end(), key) !=
            capability.permissions.end()) {
            return std::nullopt;
        }
    }
    return Error{key + " not allowed on window \"" + label + "\""};
}

}  // namespace webview
