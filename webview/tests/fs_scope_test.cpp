/*
 * Tests FsScope, which decides whether a path lies in the application's file scope, given allow
 * and deny glob patterns over the folders of an AppDirs. Each fixture test works in a fresh tree
 * under the temporary folder, named by process id and removed afterwards. The cases expect a path
 * to be judged after its dot segments are folded and its symbolic links followed, dangling ones
 * included. The web view's folder is refused at any depth and deny patterns win. allowed_path
 * gives the resolved path, and is_allowed must agree with it; app_dirs_for is checked for how it
 * derives folders from the environment.
 */
#include "webview/fs_scope.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "test_context.hpp"

namespace webview {
namespace {

namespace fs = std::filesystem;

class FsScopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps concurrent test processes apart. remove_all first clears whatever
        // an earlier run with the same id left behind.
        root_ = fs::temp_directory_path() / ("fs-scope-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        dirs_ = test::dirs_under(root_);
        // Only local_data and config are created here; tests that need the web view folder create
        // it themselves.
        fs::create_directories(dirs_.local_data);
        fs::create_directories(dirs_.config);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    AppDirs dirs_;
};

struct ScopeCase {
    const char* name;
    std::string path;  // "$L" stands for the local-data folder, "$C" config
    bool allowed;
};

// The prefix is joined by string concatenation, not path joining, so "$L-evil/file" becomes a
// sibling folder whose name only begins with local_data's name. "$R" stands for the test's root.
fs::path expand(const std::string& p, const AppDirs& dirs, const fs::path& root) {
    if (p.rfind("$L", 0) == 0) return fs::path(dirs.local_data.string() + p.substr(2));
    if (p.rfind("$C", 0) == 0) return fs::path(dirs.config.string() + p.substr(2));
    if (p.rfind("$R", 0) == 0) return fs::path(root.string() + p.substr(2));
    return fs::path(p);
}

class FsScopeCases : public FsScopeTest, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(FsScopeCases, DecidesLikeTheAppScope) {
    const FsScope scope(test::app_scope(), dirs_);
    const auto& c = GetParam();
    EXPECT_EQ(scope.is_allowed(expand(c.path, dirs_, root_)), c.allowed) << c.path;
}

// Matching goes by whole path components: EBWebView is refused at any depth, even when reached
// through "." or "x/..", while EBWebView2 is allowed. A relative path is refused.
INSTANTIATE_TEST_SUITE_P(
    Paths, FsScopeCases,
    ::testing::Values(ScopeCase{"backup_file", "$L/localReps.json", true},
                      ScopeCase{"local_data_itself", "$L", true},
                      ScopeCase{"deep_in_local_data", "$L/a/b/c.txt", true},
                      ScopeCase{"config_file", "$C/settings.json", true},
                      ScopeCase{"webview_folder", "$L/EBWebView", false},
                      ScopeCase{"webview_file", "$L/EBWebView/cookies.sqlite", false},
                      ScopeCase{"webview_deep", "$L/EBWebView/a/b/IndexedDB", false},
                      ScopeCase{"dot_segment_into_webview", "$L/./EBWebView/x", false},
                      ScopeCase{"back_into_webview", "$L/x/../EBWebView/y", false},
                      ScopeCase{"traversal_out", "$L/../x", false},
                      ScopeCase{"traversal_far_out", "$L/../../../../etc/passwd", false},
                      ScopeCase{"sibling_prefix", "$L-evil/file", false},
                      ScopeCase{"parent_of_data", "$R/data", false},
                      ScopeCase{"system_file", "/etc/passwd", false},
                      ScopeCase{"relative_path", "localReps.json", false},
                      ScopeCase{"similar_name_not_webview", "$L/EBWebView2/x", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FsScopeTest, SymlinkOutOfTheScopeIsFollowedAndRefused) {
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, dirs_.local_data / "link");
    const FsScope scope(test::app_scope(), dirs_);
    // secret.txt and plain.txt are never created: the link is followed although the file behind it
    // is missing, and a plain missing file is still allowed.
    EXPECT_FALSE(scope.is_allowed(dirs_.local_data / "link" / "secret.txt"));
    EXPECT_TRUE(scope.is_allowed(dirs_.local_data / "plain.txt"));
}

TEST_F(FsScopeTest, SymlinkIntoTheWebViewFolderIsRefused) {
    fs::create_directories(dirs_.webview_data());
    // The alias points straight at the web view folder, so a path through it must be refused like
    // the folder itself.
    fs::create_symlink(dirs_.webview_data(), dirs_.local_data / "alias");
    const FsScope scope(test::app_scope(), dirs_);
    EXPECT_FALSE(scope.is_allowed(dirs_.local_data / "alias" / "cookies.sqlite"));
}

// Links that exist in the scope, judged by where they lead; none of their
// targets exists. In `links`, `target` and `probe`: "$L" is the local-data
// folder, "$R" the test's root, "$W" the web view's folder.
struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> target
    // The path given to both allowed_path and is_allowed.
    std::string probe;
    std::optional<std::string> resolved;  // none: refused
};

class FsScopeLinkCases : public FsScopeTest, public ::testing::WithParamInterface<LinkCase> {
  protected:
    std::string expand_all(std::string text) const {
        for (const auto& [var, dir] : {std::pair<std::string, fs::path>{"$L", dirs_.local_data},
                                       {"$R", root_},
                                       {"$W", dirs_.webview_data()}}) {
            // find restarts from the beginning after each replacement, so every occurrence of each
            // variable is expanded.
            for (auto at = text.find(var); at != std::string::npos; at = text.find(var))
                text.replace(at, var.size(), dir.string());
        }
        return text;
    }
};

TEST_P(FsScopeLinkCases, LinkIsJudgedByItsTarget) {
    const auto& c = GetParam();
    // The outside and web view folders exist, but no target file is made in them, so each link
    // below dangles.
    fs::create_directories(root_ / "outside");
    fs::create_directories(dirs_.webview_data());
    for (const auto& [link, target] : c.links) {
        fs::create_directories(fs::path(expand_all(link)).parent_path());
        // create_symlink takes the target first; a relative target such as "b" is read from the
        // link's own folder.
        fs::create_symlink(expand_all(target), expand_all(link));
    }
    const FsScope scope(test::app_scope(), dirs_);
    const auto resolved = scope.allowed_path(expand_all(c.probe));
    if (c.resolved) {
        ASSERT_TRUE(resolved) << c.probe;
        EXPECT_EQ(*resolved, fs::path(expand_all(*c.resolved)));
    } else {
        EXPECT_FALSE(resolved) << c.probe << " -> " << resolved.value_or("");
    }
    EXPECT_EQ(scope.is_allowed(expand_all(c.probe)), c.resolved.has_value());
}

// Trace of the last case: "$L/up" leads to "$L/sub/deeper", and the ".." after it steps out of
// that target, giving "$L/sub/x" rather than "$L/x". In behind_missing_folder_and_dots,
// "missing/.." folds away and the link at notes.txt is still followed. A loop is refused.
INSTANTIATE_TEST_SUITE_P(
    Links, FsScopeLinkCases,
    ::testing::Values(LinkCase{"dangling_out",
                               {{"$L/notes.txt", "$R/outside/planted.txt"}},
                               "$L/notes.txt",
                               std::nullopt},
                      LinkCase{"dangling_into_webview",
                               {{"$L/notes.txt", "$W/planted"}},
                               "$L/notes.txt",
                               std::nullopt},
                      LinkCase{"dangling_relative_out",
                               {{"$L/notes.txt", "../../outside/planted.txt"}},
                               "$L/notes.txt",
                               std::nullopt},
                      LinkCase{"dangling_chain_out",
                               {{"$L/a", "b"}, {"$L/b", "$R/outside/planted.txt"}},
                               "$L/a",
                               std::nullopt},
                      LinkCase{"dangling_folder_mid_path",
                               {{"$L/dir", "$R/outside/new"}},
                               "$L/dir/sub/f",
                               std::nullopt},
                      LinkCase{"behind_missing_folder_and_dots",
                               {{"$L/notes.txt", "$R/outside/planted.txt"}},
                               "$L/missing/../notes.txt",
                               std::nullopt},
                      LinkCase{"loop", {{"$L/a", "b"}, {"$L/b", "a"}}, "$L/a", std::nullopt},
                      LinkCase{"dangling_inside",
                               {{"$L/notes.txt", "real.txt"}},
                               "$L/notes.txt",
                               std::string("$L/real.txt")},
                      LinkCase{"dots_after_link_leave_its_target",
                               {{"$L/up", "$L/sub/deeper"}},
                               "$L/up/../x",
                               std::string("$L/sub/x")}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FsScopeTest, SingleStarStaysInOneLevel) {
    // A single star matches exactly one name, neither the folder itself nor a deeper level.
    const FsScope scope(FsScopeConfig{{"$APPLOCALDATA/*"}, {}}, dirs_);
    EXPECT_TRUE(scope.is_allowed(dirs_.local_data / "localReps.json"));
    EXPECT_FALSE(scope.is_allowed(dirs_.local_data / "sub" / "file"));
    EXPECT_FALSE(scope.is_allowed(dirs_.local_data));
}

TEST_F(FsScopeTest, DenyWinsOverAllow) {
    // Both patterns match localReps.json, and the deny wins; only .json files are denied.
    const FsScope scope(FsScopeConfig{{"$APPLOCALDATA/**"}, {"$APPLOCALDATA/*.json"}}, dirs_);
    EXPECT_FALSE(scope.is_allowed(dirs_.local_data / "localReps.json"));
    EXPECT_TRUE(scope.is_allowed(dirs_.local_data / "notes.txt"));
}

TEST_F(FsScopeTest, GlobCharactersInTheFolderNameAreLiteral) {
    AppDirs odd = dirs_;
    // The star in "da*ta" must match only itself; daXta would match it as a glob and is refused.
    odd.local_data = root_ / "da*ta";
    fs::create_directories(odd.local_data);
    fs::create_directories(root_ / "daXta");
    const FsScope scope(FsScopeConfig{{"$APPLOCALDATA/**"}, {}}, odd);
    EXPECT_TRUE(scope.is_allowed(odd.local_data / "f"));
    EXPECT_FALSE(scope.is_allowed(root_ / "daXta" / "f"));
}

TEST(AppDirsTest, FollowsXdgVariablesAndIdentifier) {
    // Only HOME and XDG_DATA_HOME count here. The relative XDG_CONFIG_HOME is ignored, so config
    // falls back to HOME/.config, and cache, with no variable set, falls back to HOME/.cache. The
    // identifier is appended to each base, and log and the web view folder sit under local_data.
    const auto env = [](const char* name) -> std::optional<std::string> {
        const std::string n(name);
        if (n == "HOME") return "/home/u";
        if (n == "XDG_DATA_HOME") return "/xdg/data";
        if (n == "XDG_CONFIG_HOME") return "relative/ignored";
        return std::nullopt;
    };
    const AppDirs dirs = app_dirs_for("com.vaskor.client", env);
    EXPECT_EQ(dirs.local_data, fs::path("/xdg/data/com.vaskor.client"));
    EXPECT_EQ(dirs.data, dirs.local_data);
    EXPECT_EQ(dirs.config, fs::path("/home/u/.config/com.vaskor.client"));
    EXPECT_EQ(dirs.cache, fs::path("/home/u/.cache/com.vaskor.client"));
    EXPECT_EQ(dirs.log, fs::path("/xdg/data/com.vaskor.client/logs"));
    EXPECT_EQ(dirs.webview_data(), fs::path("/xdg/data/com.vaskor.client/EBWebView"));
}

}  // namespace
}  // namespace webview
