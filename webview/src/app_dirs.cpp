/*
 * Works out an application's per-user directories from environment variables, following the XDG
 * base-directory rules, and maps two spellings of directory names onto them. app_dirs_for reads
 * variables only through the GetEnv it is given. process_env treats an unset variable and an empty
 * one alike, and variable and base_directory resolve to the same six fields.
 */
#include "webview/app_dirs.hpp"

#include <cstdlib>

namespace webview {

// An empty value also gives nullopt, so callers see a single "absent" case.
std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Takes the "$NAME" spelling that FsScope patterns use, without the "$"; an unknown name gives
// nullopt, which FsScope skips.
std::optional<std::filesystem::path> AppDirs::variable(std::string_view name) const {
    if (name == "APPCONFIG") return config;
    if (name == "APPDATA") return data;
    if (name == "APPLOCALDATA") return local_data;
    if (name == "APPCACHE") return cache;
    if (name == "APPLOG") return log;
    if (name == "TEMP") return temp;
    return std::nullopt;
}

std::optional<std::filesystem::path> AppDirs::base_directory(std::string_view name) const {
    if (name == "AppConfig") return config;
    if (name == "AppData") return data;
    if (name == "AppLocalData") return local_data;
    if (name == "AppCache") return cache;
    if (name == "AppLog") return log;
    if (name == "Temp") return temp;
    return std::nullopt;
}

AppDirs app_dirs_for(std::string_view identifier, GetEnv env) {
    namespace fs = std::filesystem;
    // With HOME unset or empty, the fallbacks are rooted at "/", e.g. "/.config/<identifier>".
    const fs::path home = env("HOME").value_or("/");
    auto xdg = [&](const char* var, const char* fallback) {
        auto value = env(var);
        // The XDG rules ignore relative values.
        if (value && fs::path(*value).is_absolute()) return fs::path(*value);
        return home / fallback;
    };
    const fs::path id(identifier);
    AppDirs dirs;
    dirs.config = xdg("XDG_CONFIG_HOME", ".config") / id;
    dirs.data = xdg("XDG_DATA_HOME", ".local/share") / id;
    // local_data is the data directory itself, and log sits inside it: with HOME=/home/u, no
    // XDG_DATA_HOME and identifier "org.x", log is /home/u/.local/share/org.x/logs.
    dirs.local_data = dirs.data;
    dirs.cache = xdg("XDG_CACHE_HOME", ".cache") / id;
    dirs.log = dirs.local_data / "logs";
    // Unlike the others, temp gets no identifier suffix and no absolute-path check.
    dirs.temp = env("TMPDIR").value_or("/tmp");
    return dirs;
}

}  // namespace webview
