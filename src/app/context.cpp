/*
 * Builds the fixed webview context for the shell. This covers package identity, the main window,
 * updater settings, icons, the file-system scope, the asset bundle, and one capability that grants
 * the main window a list of plug-in command permissions. The permission list is built from a table
 * of plug-in names and commands, turned into "plugin:name|command" keys, and cached in a
 * function-local static, so every call returns the same vector.
 */
#include "app/context.hpp"

#include "app/build_config.hpp"
#include "app/embedded_assets.hpp"
#include "app/version.hpp"

namespace vaskor {
namespace {

std::vector<std::string> with_prefix(const std::string& plugin,
                                     const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    out.reserve(commands.size());
    // For example, plugin "fs" with command "read_file" gives "plugin:fs|read_file".
    for (const auto& c : commands) out.push_back("plugin:" + plugin + "|" + c);
    return out;
}

std::vector<std::string> build_permissions() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"app",
         {"version", "name", "identifier", "bundle_type", "register_listener", "remove_listener",
          "supports_multiple_windows", "shell_version"}},
        {"dialog", {"open", "save", "message"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs",
         {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
          "read_text_file_lines", "read_text_file_lines_next", "write", "write_file",
          "write_text_file"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"menu",
         {"new",
          "create_default",
          "append",
          "prepend",
          "insert",
          "remove",
          "remove_at",
          "items",
          "get",
          "popup",
          "set_as_app_menu",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_as_help_menu_for_nsapp",
          "text",
          "set_text",
          "is_enabled",
          "set_enabled",
          "set_accelerator",
          "is_checked",
          "set_checked",
          "set_icon"}},
        {"notification",
         {"notify", "show", "batch", "cancel", "is_permission_granted", "request_permission",
          "check_permissions", "permission_state", "get_active", "get_pending", "remove_active",
          "register_action_types", "register_listener", "remove_listener", "create_channel",
          "delete_channel", "list_channels"}},
        {"path",
         {"resolve", "resolve_directory", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"}},
        {"process", {"exit", "restart"}},
        {"resources", {"close"}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"updater", {"check", "download", "install", "download_and_install"}},
        {"webview",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"window",
         {"set_title",
          "title",
          "theme",
          "scale_factor",
          "inner_position",
          "outer_position",
          "inner_size",
          "outer_size",
          "is_fullscreen",
          "is_minimized",
          "is_maximized",
          "is_focused",
          "is_decorated",
          "is_resizable",
          "is_maximizable",
          "is_minimizable",
          "is_closable",
          "is_visible",
          "is_enabled",
          "is_always_on_top",
          "current_monitor",
          "primary_monitor",
          "monitor_from_point",
          "available_monitors",
          "cursor_position",
          "get_all_windows",
          "activity_name",
          "scene_identifier",
          "internal_toggle_maximize"}},
    };
    // Keys keep the table's order: all of one plug-in's commands, then the next plug-in's.
    std::vector<std::string> out;
    for (const auto& [plugin, commands] : table) {
        auto keys = with_prefix(plugin, commands);
        out.insert(out.end(), keys.begin(), keys.end());
    }
    return out;
}

webview::WindowConfig main_window() {
    webview::WindowConfig w;
    w.label = "main";
    // The window is only described here; with create false, the webview does not open it from the
    // configuration.
    w.create = false;  // the setup hook creates it
    w.url = "index.html";
    w.width = 1600;
    w.height = 1000;
    w.title = kProductName;
    // With native drag-and-drop off, dropped files are passed to the page instead of being handled
    // by the window.
    w.drag_drop_enabled = false;  // drops reach the page
    return w;
}

}  // namespace

const std::vector<std::string>& main_window_permissions() {
    // The static is initialised once, on the first call. C++ makes that first initialisation
    // thread-safe, and the returned reference stays valid for the rest of the program.
    static const std::vector<std::string> permissions = build_permissions();
    return permissions;
}

webview::Context build_context() {
    webview::Context c;
    c.package = {kProductName, kIdentifier, program_version(), kPackageName, kProductName};
    c.windows = {main_window()};
    // plugins starts as an empty JSON object so that the "updater" key can be added to it.
    c.plugins = nlohmann::json::object();
    c.plugins["updater"] = {{"endpoints", nlohmann::json::array({kUpdaterEndpoint})},
                            {"pubkey", kUpdaterPubkey},
                            {"windows", {{"installMode", "passive"}}}};
    c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
               "icons/icon.ico"};
    // The capability named "default" applies to the window labelled "main", the same label set in
    // main_window.
    c.capabilities = {webview::Capability{"default", {"main"}, main_window_permissions()}};
    c.fs_scope.allow = {"$APPLOCALDATA/*", "$APPCONFIG",   "$APPDATA",      "$APPLOCALDATA",
                        "$APPCACHE",       "$APPLOG",      "$APPCONFIG",    "$APPCONFIG/**",
                        "$APPDATA",        "$APPDATA/**",  "$APPLOCALDATA", "$APPLOCALDATA/**",
                        "$APPCACHE",       "$APPCACHE/**", "$APPLOG",       "$APPLOG/**"};
    c.fs_scope.deny = {"$APPLOCALDATA/EBWebView/**"};
    c.csp = std::nullopt;
    c.global_api = true;
    // dev_url is set only when kDevServer is true; otherwise it is left unset.
    if (kDevServer) c.dev_url = "http://localhost:1420";
    c.assets = embedded_assets();
    return c;
}

}  // namespace vaskor
