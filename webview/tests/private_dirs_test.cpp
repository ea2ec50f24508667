// The program's folders are created private and narrowed at start, without
// following a link; building the application does it before the web view
// opens its data folder.
#include "webview/private_dirs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_context.hpp"
#include "webview/testing/headless_app.hpp"

namespace webview {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class PrivateDirsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The usual umask, under which folders are made readable by all.
        old_umask_ = ::umask(022);
        root_ = fs::temp_directory_path() / ("private-dirs-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        dirs_ = test::dirs_under(root_);
    }
    void TearDown() override {
        fs::remove_all(root_);
        ::umask(old_umask_);
    }
    std::vector<fs::path> program_folders() const {
        return {dirs_.config, dirs_.local_data, dirs_.cache, dirs_.webview_data()};
    }

    mode_t old_umask_ = 0;
    fs::path root_;
    AppDirs dirs_;
};

TEST_F(PrivateDirsTest, MissingFoldersAreCreatedPrivate) {
    EXPECT_EQ(make_private_dirs(dirs_), std::vector<std::string>{});
    for (const auto& folder : program_folders()) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(mode_of(folder), 0700u) << folder;
    }
    // The parents are ordinary folders.
    EXPECT_EQ(mode_of(dirs_.config.parent_path()), 0755u);
}

TEST_F(PrivateDirsTest, OpenFoldersLeftBeforeAreNarrowed) {
    // As an older version left them: folders 0755 (one also 0777), the
    // token's local-storage file 0644.
    const auto storage = dirs_.webview_data() / "localstorage";
    fs::create_directories(storage);
    fs::create_directories(dirs_.config);
    fs::create_directories(dirs_.cache);
    std::ofstream(storage / "vaskor_localhost_0.localstorage") << "token";
    fs::permissions(storage / "vaskor_localhost_0.localstorage", fs::perms(0644));
    fs::permissions(dirs_.cache, fs::perms(0777));
    for (const auto& folder : program_folders()) ASSERT_NE(mode_of(folder) & 077, 0u) << folder;

    EXPECT_EQ(make_private_dirs(dirs_), std::vector<std::string>{});
    for (const auto& folder : program_folders()) EXPECT_EQ(mode_of(folder), 0700u) << folder;
    // What is inside is unreachable through its folder and left as it was.
    EXPECT_EQ(mode_of(storage / "vaskor_localhost_0.localstorage"), 0644u);
    std::ifstream in(storage / "vaskor_localhost_0.localstorage");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "token");
}

TEST_F(PrivateDirsTest, ALinkIsNotFollowedAndIsNamed) {
    // The cache folder is a link to a shared folder somewhere else.
    const auto shared = root_ / "shared";
    fs::create_directories(shared);
    fs::create_directories(dirs_.cache.parent_path());
    fs::create_directory_symlink(shared, dirs_.cache);
    // The configuration folder is a file.
    fs::create_directories(dirs_.config.parent_path());
    std::ofstream(dirs_.config) << "not a folder";

    const auto warnings = make_private_dirs(dirs_);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "could not make " + dirs_.config.string() + " private: Not a directory",
                            "could not make " + dirs_.cache.string() + " private: it is a link",
                        }));
    EXPECT_EQ(mode_of(shared), 0755u);
    EXPECT_TRUE(fs::is_symlink(dirs_.cache));
    EXPECT_EQ(mode_of(dirs_.local_data), 0700u);
    EXPECT_EQ(mode_of(dirs_.webview_data()), 0700u);
}

TEST_F(PrivateDirsTest, BuildingTheApplicationMakesTheFoldersPrivate) {
    fs::create_directories(dirs_.webview_data());
    fs::create_directories(dirs_.config);
    Context context;
    context.package.identifier = "com.vaskor.client";
    testing::HeadlessApp app(
        std::move(context), [](Builder&) {}, dirs_);
    ASSERT_TRUE(app.built()) << app.build_error();
    for (const auto& folder : program_folders()) EXPECT_EQ(mode_of(folder), 0700u) << folder;
}

}  // namespace
}  // namespace webview
