#include "webview/fs_scope.hpp"

#include <fnmatch.h>

#include <deque>
#include <optional>
#include <system_error>

namespace webview {
namespace {

namespace fs = std::filesystem;

// Links followed in one path before it is refused (the system's own limit).
constexpr int kMaxLinks = 40;

// Where `path` leads: absolute, "." and ".." resolved, and every symbolic
// link followed, a dangling one included, so that a link is judged by where
// it points (a create or write through it would land there). A relative
// path, or one with too many links, has no place in the scope and gives {}.
std::optional<fs::path> normalise(const fs::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    std::deque<fs::path> todo(path.begin(), path.end());
    fs::path done = "/";
    int links = 0;
    while (!todo.empty()) {
        const fs::path part = std::move(todo.front());
        todo.pop_front();
        if (part.empty() || part == "/" || part == ".") continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        fs::path next = done / part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(next, ec))) {
            if (++links > kMaxLinks) return std::nullopt;
            const fs::path target = fs::read_symlink(next, ec);
            if (ec) return std::nullopt;
            if (target.is_absolute()) done = "/";
            todo.insert(todo.begin(), target.begin(), target.end());
            continue;
        }
        done = std::move(next);
    }
    return done;
}

std::vector<std::string> split(const fs::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path) {
        const std::string s = part.string();
        if (s.empty() || s == "/") continue;
        parts.push_back(s);
    }
    return parts;
}

}  // namespace

FsScope::FsScope(const FsScopeConfig& config, const AppDirs& dirs)
    : allow_(resolve_all(config.allow, dirs)), deny_(resolve_all(config.deny, dirs)) {}

std::vector<FsScope::Pattern> FsScope::resolve_all(const std::vector<std::string>& patterns,
                                                   const AppDirs& dirs) {
    std::vector<Pattern> out;
    for (const std::string& text : patterns) {
        std::string_view rest(text);
        fs::path root;
        if (rest.starts_with("$")) {
            const auto slash = rest.find('/');
            const auto name =
                rest.substr(1, slash == std::string_view::npos ? rest.size() - 1 : slash - 1);
            auto dir = dirs.variable(name);
            if (!dir) continue;  // an unknown variable grants or denies nothing
            root = *dir;
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        } else {
            root = "/";
        }
        auto base = normalise(root);
        if (!base) continue;
        Pattern pattern;
        // The directory part is literal text: escape glob characters in it.
        for (const std::string& part : split(*base)) {
            std::string escaped;
            for (char c : part) {
                if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
                    escaped.push_back('\\');
                escaped.push_back(c);
            }
            pattern.parts.push_back(escaped);
        }
        for (const std::string& part : split(fs::path(std::string(rest)))) {
            if (part == ".") continue;
            if (part == "..") {
                if (!pattern.parts.empty()) pattern.parts.pop_back();
                continue;
            }
            pattern.parts.push_back(part);
        }
        out.push_back(std::move(pattern));
    }
    return out;
}

bool FsScope::matches(const Pattern& pattern, const std::vector<std::string>& path) {
    // Segment-wise glob with "**" matching any number of segments.
    const auto& p = pattern.parts;
    std::vector<std::vector<char>> memo(p.size() + 1, std::vector<char>(path.size() + 1, -1));
    auto go = [&](auto&& self, std::size_t i, std::size_t j) -> bool {
        char& m = memo[i][j];
        if (m != -1) return m != 0;
        bool result = false;
        if (i == p.size()) {
            result = j == path.size();
        } else if (p[i] == "**") {
            result = self(self, i + 1, j) || (j < path.size() && self(self, i, j + 1));
        } else {
            result = j < path.size() && fnmatch(p[i].c_str(), path[j].c_str(), 0) == 0 &&
                     self(self, i + 1, j + 1);
        }
        m = result ? 1 : 0;
        return result;
    };
    return go(go, 0, 0);
}

std::optional<fs::path> FsScope::allowed_path(const fs::path& path) const {
    auto normal = normalise(path);
    if (!normal) return std::nullopt;
    const auto parts = split(*normal);
    for (const auto& pattern : deny_) {
        if (matches(pattern, parts)) return std::nullopt;
    }
    for (const auto& pattern : allow_) {
        if (matches(pattern, parts)) return normal;
    }
    return std::nullopt;
}

bool FsScope::is_allowed(const fs::path& path) const {
    return allowed_path(path).has_value();
}

std::string forbidden_path_text(const fs::path& path) {
    return "forbidden path: " + path.string();
}

}  // namespace webview
