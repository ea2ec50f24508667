#pragma once
// The file scope of the fs plug-in: which paths a page may touch.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "webview/app_dirs.hpp"
#include "webview/context.hpp"

namespace webview {

// A path is allowed when no deny pattern matches it and an allow pattern
// does. Patterns start with a `$` variable of AppDirs; `*` matches inside one
// directory level, `**` any number of levels (also none). Paths are made
// absolute and normalised ("." and ".." resolved, every symbolic link
// followed, a dangling one too) before matching, so "$APPLOCALDATA/../x" is
// outside, and so is a link in the scope that points out of it.
class FsScope {
  public:
    FsScope(const FsScopeConfig& config, const AppDirs& dirs);

    [[nodiscard]] bool is_allowed(const std::filesystem::path& path) const;
    // The normalised path (no symbolic link left in it) when `path` is
    // allowed, else none. Commands work on this path, not on the given one.
    [[nodiscard]] std::optional<std::filesystem::path> allowed_path(
        const std::filesystem::path& path) const;

  private:
    struct Pattern {
        std::vector<std::string> parts;  // absolute, split at "/"
    };
    static std::vector<Pattern> resolve_all(const std::vector<std::string>& patterns,
                                            const AppDirs& dirs);
    static bool matches(const Pattern& pattern, const std::vector<std::string>& path);

    std::vector<Pattern> allow_;
    std::vector<Pattern> deny_;
};

// The error text when a path is outside the scope.
std::string forbidden_path_text(const std::filesystem::path& path);

}  // namespace webview
