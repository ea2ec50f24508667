// "path": directories of the application and path text operations.

#include <filesystem>
#include <system_error>

#include "table_plugin.hpp"
#include "webview/plugins.hpp"

namespace webview::plugins {
namespace {

namespace fs = std::filesystem;

// Normalises lexically and strips trailing separators while keeping a lone root: "a/b/../c/"
// becomes "a/c", "/" stays "/", and an empty path becomes ".". Nothing touches the disk.
std::string normal(const fs::path& p) {
    if (p.empty()) return ".";
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? "." : s;
}

class PathPlugin : public TablePlugin {
  public:
    PathPlugin() : TablePlugin("path") {
        on("resolve_directory", [](Args& a, const Invocation& inv) -> Reply {
            auto directory = a.string({"directory"});
            auto path = a.string({"path"}, false);
            if (!a.ok()) return nlohmann::json();
            // An unknown base directory name is an error; a given "path" is appended by
            // path::operator/, so an absolute path replaces the base directory.
            auto dir = inv.app.dirs().base_directory(*directory);
            if (!dir) return Error{"unknown base directory " + *directory};
            return nlohmann::json(normal(path ? *dir / *path : *dir));
        });
        on("resolve", [](Args& a, const Invocation&) -> Reply {
            auto paths = a.strings({"paths"});
            if (!paths) return nlohmann::json();
            std::error_code ec;
            // Starts from the current directory; if that cannot be read, ec is set, the path is
            // empty and only the given paths are joined. With cwd "/home/u", ["a", "../b"] gives
            // "/home/u/b".
            fs::path out = fs::current_path(ec);
            for (const auto& p : *paths) out /= p;
            return nlohmann::json(normal(out));
        });
        on("normalize", [](Args& a, const Invocation&) -> Reply {
            auto path = a.string({"path"});
            if (!path) return nlohmann::json();
            return nlohmann::json(normal(*path));
        });
        on("join", [](Args& a, const Invocation&) -> Reply {
            auto paths = a.strings({"paths"});
            if (!paths) return nlohmann::json();
            // Unlike resolve, joins without the current directory; an empty list answers ".".
            fs::path out;
            for (const auto& p : *paths) out /= p;
            return nlohmann::json(normal(out));
        });
        on("dirname", [](Args& a, const Invocation&) -> Reply {
            auto path = a.string({"path"});
            if (!path) return nlohmann::json();
            fs::path p(*path);
            // A trailing separator first removes the empty file name: "/a/b/" is treated as "/a/b"
            // and answers "/a". The root and single-component paths such as "f.txt" have no parent
            // and are rejected.
            if (p.filename().empty() && p.has_parent_path() && p != p.root_path())
                p = p.parent_path();
            if (!p.has_parent_path() || p == p.root_path())
                return Error{"path has no parent: " + *path};
            return nlohmann::json(p.parent_path().string());
        });
        on("extname", [](Args& a, const Invocation&) -> Reply {
            auto path = a.string({"path"});
            if (!path) return nlohmann::json();
            const auto ext = fs::path(*path).extension().string();
            if (ext.empty()) return Error{"path has no extension: " + *path};
            // extension() keeps the dot, which substr drops: "a.tar.gz" answers "gz"; a name like
            // ".bashrc" has no extension and is rejected.
            return nlohmann::json(ext.substr(1));
        });
        on("basename", [](Args& a, const Invocation&) -> Reply {
            auto path = a.string({"path"});
            auto ext = a.string({"ext"}, false);
            if (!a.ok()) return nlohmann::json();
            fs::path p(*path);
            if (p.filename().empty() && p.has_parent_path()) p = p.parent_path();
            std::string name = p.filename().string();
            if (name.empty() || name == "/") return Error{"path has no file name: " + *path};
            // The suffix is cut only when the name is longer than it, so "x.txt" with ".txt" gives
            // "x" but ".txt" with ".txt" stays ".txt".
            if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
                name.resize(name.size() - ext->size());
            }
            return nlohmann::json(name);
        });
        on("is_absolute", [](Args& a, const Invocation&) -> Reply {
            auto path = a.string({"path"});
            if (!path) return nlohmann::json();
            // Lexical test only; the path need not exist.
            return nlohmann::json(fs::path(*path).is_absolute());
        });
    }
};

}  // namespace

std::unique_ptr<Plugin> path_plugin() {
    return std::make_unique<PathPlugin>();
}

}  // namespace webview::plugins
