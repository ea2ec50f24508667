#pragma once
// The permission and file-scope configuration under test, shaped like the
// application's: the commands window "main" may call and the app folders.

#include <filesystem>
#include <string>

#include "webview/app_dirs.hpp"
#include "webview/context.hpp"

namespace webview::test {

inline AppDirs dirs_under(const std::filesystem::path& root) {
    AppDirs dirs;
    dirs.config = root / "config/com.vaskor.client";
    dirs.data = root / "data/com.vaskor.client";
    dirs.local_data = dirs.data;
    dirs.cache = root / "cache/com.vaskor.client";
    dirs.log = dirs.local_data / "logs";
    dirs.temp = root / "tmp";
    return dirs;
}

inline FsScopeConfig app_scope() {
    return FsScopeConfig{
        {"$APPLOCALDATA/*", "$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG",
         "$APPCONFIG/**", "$APPDATA/**", "$APPLOCALDATA/**", "$APPCACHE/**", "$APPLOG/**"},
        {"$APPLOCALDATA/EBWebView/**"}};
}

}  // namespace webview::test
