#include "tar_extract.hpp"

#include <gtest/gtest.h>

#include "tar_builder.hpp"
#include "temp_folder.hpp"

namespace vaskor::cli {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;
using testing::TempFolder;

// sandbox/dir is the target; sandbox/outside holds a file an attack aims at.
class HostileArchive {
  public:
    HostileArchive() {
        fs::create_directories(dir() / ".vaskor");
        testing::write_file(outside() / "victim", "original");
        before_ = testing::snapshot_tree(outside());
    }
    fs::path dir() const { return sandbox_.path() / "dir"; }
    fs::path outside() const { return sandbox_.path() / "outside"; }

    // "{OUTSIDE}" in an entry's path or link target stands for outside().
    Result<void, ExtractFailure> extract(std::vector<TarEntry> entries) {
        for (auto& e : entries) {
            for (auto* text : {&e.path, &e.link_target}) {
                if (auto at = text->find("{OUTSIDE}"); at != std::string::npos) {
                    text->replace(at, 9, outside().string());
                }
            }
        }
        testing::write_file(sandbox_.path() / "archive.tar", testing::make_tar(entries));
        return extract_archive(sandbox_.path() / "archive.tar", dir(), dir() / ".vaskor", nullptr);
    }
    // Nothing changed or appeared outside dir.
    void expect_nothing_outside() const {
        EXPECT_EQ(testing::snapshot_tree(outside()), before_);
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(sandbox_.path())) {
            top.insert(e.path().filename().string());
        }
        EXPECT_EQ(top, (std::set<std::string>{"archive.tar", "dir", "outside"}));
    }

  private:
    TempFolder sandbox_;
    std::map<std::string, std::string> before_;
};

struct HostileCase {
    const char* name;
    std::vector<TarEntry> entries;
    bool refused;  // the extraction ends with the Unsafe error
    // Prepares dir before extraction (e.g. plants a link leading out).
    void (*prepare)(const fs::path& dir, const fs::path& outside);
};

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, WritesNothingOutsideTheTarget) {
    const auto& c = GetParam();
    HostileArchive setup;
    if (c.prepare) c.prepare(setup.dir(), setup.outside());
    auto result = setup.extract(c.entries);
    if (c.refused) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Unsafe) << result.error().text;
    } else {
        EXPECT_TRUE(result.has_value()) << result.error().text;
    }
    setup.expect_nothing_outside();
    for (const auto& e : fs::directory_iterator(setup.dir() / ".vaskor")) {
        ADD_FAILURE() << "temporary file left: " << e.path();
    }
}

void plant_folder_link(const fs::path& dir, const fs::path& outside) {
    fs::create_symlink(outside, dir / "escape");
}
void plant_file_link(const fs::path& dir, const fs::path& outside) {
    fs::create_symlink(outside / "victim", dir / "victim_link");
}

const TarEntry kAttack{"", "pwned", TarEntry::Type::File, ""};

TarEntry file(const std::string& path) {
    return {path, "pwned", TarEntry::Type::File, ""};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchiveTest,
    ::testing::Values(
        HostileCase{"parent", {file("../outside/victim")}, true, nullptr},
        HostileCase{"parent_new_file", {file("../planted")}, true, nullptr},
        HostileCase{"parent_inside_path", {file("a/../../outside/victim")}, true, nullptr},
        HostileCase{"absolute", {file("{OUTSIDE}/victim")}, true, nullptr},
        HostileCase{"absolute_new_file", {file("{OUTSIDE}/planted")}, true, nullptr},
        HostileCase{"symlink_entry_absolute_then_file",
                    {{"abs", "", TarEntry::Type::Symlink, "{OUTSIDE}"}, file("abs/victim")},
                    false,
                    nullptr},
        HostileCase{
            "through_planted_folder_link", {file("escape/victim")}, true, plant_folder_link},
        HostileCase{"onto_planted_file_link", {file("victim_link")}, true, plant_file_link},
        HostileCase{"symlink_entry_then_file_through_it",
                    {{"link", "", TarEntry::Type::Symlink, "../outside"}, file("link/victim")},
                    false,
                    nullptr},
        HostileCase{"symlink_entry_then_file_onto_it",
                    {{"vl", "", TarEntry::Type::Symlink, "../outside/victim"}, file("vl")},
                    false,
                    nullptr},
        HostileCase{"hardlink_to_outside",
                    {{"hl", "", TarEntry::Type::Hardlink, "../outside/victim"}},
                    false,
                    nullptr},
        HostileCase{"hardlink_to_absolute",
                    {{"hl", "", TarEntry::Type::Hardlink, "/etc/passwd"}},
                    false,
                    nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ExtractArchive, LinksAreNotCreatedAndFilesThroughThemStayInside) {
    HostileArchive setup;
    auto result = setup.extract({{"link", "", TarEntry::Type::Symlink, "../outside"},
                                 file("link/victim"),
                                 {"hl", "", TarEntry::Type::Hardlink, "../outside/victim"}});
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(fs::is_symlink(setup.dir() / "link"));
    EXPECT_EQ(testing::read_file(setup.dir() / "link/victim"), "pwned");
    EXPECT_FALSE(fs::exists(setup.dir() / "hl"));
}

TEST(ExtractArchive, EntriesBeforeARefusedOneStay) {
    HostileArchive setup;
    auto result = setup.extract({file("first.txt"), file("../x"), file("never.txt")});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "archive entry outside the target folder: ../x");
    EXPECT_TRUE(fs::exists(setup.dir() / "first.txt"));
    EXPECT_FALSE(fs::exists(setup.dir() / "never.txt"));
}

TEST(ExtractArchive, ReportsTotalsAfterEveryEntry) {
    TempFolder folder;
    const std::string tar = testing::make_tar({{"d/", "", TarEntry::Type::Folder, ""},
                                               {"d/a", "12345", TarEntry::Type::File, ""},
                                               {"./b", "678", TarEntry::Type::File, ""}});
    testing::write_file(folder.path() / "a.tar", tar);
    fs::create_directories(folder.path() / "out/.vaskor");
    std::vector<std::uint64_t> extracted;
    auto result = extract_archive(folder.path() / "a.tar", folder.path() / "out",
                                  folder.path() / "out/.vaskor", [&](const ExtractTotals& t) {
                                      EXPECT_EQ(t.archive_length, tar.size());
                                      extracted.push_back(t.extracted);
                                  });
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(extracted, (std::vector<std::uint64_t>{0, 5, 8}));
    EXPECT_EQ(testing::read_file(folder.path() / "out/b"), "678");
}

TEST(ExtractArchive, SparseEntryEndingInAHoleGetsItsFullSize) {
    TempFolder folder;
    TarEntry sparse{"sparse.bin", "abc", TarEntry::Type::File, ""};
    sparse.hole_after = 5000;
    testing::write_file(folder.path() / "a.tar", testing::make_tar({sparse}));
    fs::create_directories(folder.path() / "out/.vaskor");
    auto result = extract_archive(folder.path() / "a.tar", folder.path() / "out",
                                  folder.path() / "out/.vaskor", nullptr);
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(testing::read_file(folder.path() / "out/sparse.bin"),
              "abc" + std::string(5000, '\0'));
}

TEST(ExtractArchive, FileOverAFolderCannotBePersisted) {
    TempFolder folder;
    testing::write_file(folder.path() / "a.tar",
                        testing::make_tar({{"name", "x", TarEntry::Type::File, ""}}));
    fs::create_directories(folder.path() / "out/.vaskor");
    fs::create_directories(folder.path() / "out/name/inner");
    auto result = extract_archive(folder.path() / "a.tar", folder.path() / "out",
                                  folder.path() / "out/.vaskor", nullptr);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Persist);
    EXPECT_TRUE(result.error().text.starts_with("failed to persist temporary file: "))
        << result.error().text;
    EXPECT_TRUE(fs::is_empty(folder.path() / "out/.vaskor"));
}

TEST(ExtractArchive, TruncatedArchiveIsUntar) {
    TempFolder folder;
    const std::string tar =
        testing::make_tar({{"big", std::string(100000, 'q'), TarEntry::Type::File, ""}});
    testing::write_file(folder.path() / "a.tar", tar.substr(0, 50000));
    fs::create_directories(folder.path() / "out/.vaskor");
    auto result = extract_archive(folder.path() / "a.tar", folder.path() / "out",
                                  folder.path() / "out/.vaskor", nullptr);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Untar) << result.error().text;
    EXPECT_FALSE(fs::exists(folder.path() / "out/big"));
}

}  // namespace
}  // namespace vaskor::cli
