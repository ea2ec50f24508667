#pragma once
// The application's per-user directories, derived from its identifier.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace webview {

struct AppDirs {
    std::filesystem::path config;      // $APPCONFIG
    std::filesystem::path data;        // $APPDATA
    std::filesystem::path local_data;  // $APPLOCALDATA
    std::filesystem::path cache;       // $APPCACHE
    std::filesystem::path log;         // $APPLOG
    std::filesystem::path temp;        // $TEMP

    // The web view's own data folder (cookies, storage, IndexedDB):
    // $APPLOCALDATA/EBWebView. The default file scope denies it.
    [[nodiscard]] std::filesystem::path webview_data() const { return local_data / "EBWebView"; }

    // The directory a variable names ("APPLOCALDATA", without "$"), or none.
    [[nodiscard]] std::optional<std::filesystem::path> variable(std::string_view name) const;

    // The directory of a page-side base-directory name ("AppLocalData",
    // "AppData", "AppConfig", "AppCache", "AppLog", "Temp"), or none.
    [[nodiscard]] std::optional<std::filesystem::path> base_directory(std::string_view name) const;
};

// Environment reader, so that tests can give their own.
using GetEnv = std::optional<std::string> (*)(const char*);
std::optional<std::string> process_env(const char* name);

// Linux: $XDG_CONFIG_HOME (~/.config), $XDG_DATA_HOME (~/.local/share),
// $XDG_CACHE_HOME (~/.cache) followed by the identifier; the log folder is
// "logs" in the local-data folder.
AppDirs app_dirs_for(std::string_view identifier, GetEnv env = process_env);

}  // namespace webview
