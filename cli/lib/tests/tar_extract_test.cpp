/*
 * Tests extract_archive's guards. Each case writes a tar built by make_tar into a temporary
 * sandbox and extracts it into sandbox/dir, with dir/.vaskor as the download folder.
 * HostileArchive records a sibling folder outside the target before extraction, so every test can
 * show that nothing outside changed. Parameterised cases cover path escapes, links, and names that
 * are not results of the run "room". The remaining tests check when existing files may be
 * replaced, the progress totals, sparse files and the failure kinds.
 */
#include "tar_extract.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <set>

#include "tar_builder.hpp"
#include "temp_folder.hpp"

namespace vaskor::cli {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;
using testing::TempFolder;

// Extracts the archive file into `dir`, with dir/.vaskor as the download
// folder, as a download opens them.
Result<void, ExtractFailure> extract_file(
    const fs::path& archive, const fs::path& dir, const ExtractRules& rules,
    const std::function<void(const ExtractTotals&)>& after_entry = nullptr) {
    // The target is opened first and the download folder inside it, in the same order a download
    // uses; a failure at either step is reported as an Io failure, so callers see one error type.
    auto target = open_chosen_folder(dir);
    if (!target) return unexpected(ExtractFailure{ExtractFailure::Kind::Io, target.error().text});
    auto download = open_private_folder(*target, ".vaskor");
    if (!download) {
        return unexpected(ExtractFailure{ExtractFailure::Kind::Io, download.error().text});
    }
    // The archive is read through a raw descriptor, which FileDescriptor closes when this returns.
    FileDescriptor file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return unexpected(ExtractFailure{ExtractFailure::Kind::Io, "no archive"});
    return extract_archive(file.get(), *target, *download, rules, after_entry);
}

// sandbox/dir is the target; sandbox/outside holds a file an attack aims at.
class HostileArchive {
  public:
    // Creates dir/.vaskor so the download folder exists, plus a victim file outside; before_
    // records the outside tree so expect_nothing_outside has something to compare against.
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
            // Only the first {OUTSIDE} in each string is replaced (9 is its length), which is all
            // any case uses: "{OUTSIDE}/victim" becomes the absolute path of
            // sandbox/outside/victim.
            for (auto* text : {&e.path, &e.link_target}) {
                if (auto at = text->find("{OUTSIDE}"); at != std::string::npos) {
                    text->replace(at, 9, outside().string());
                }
            }
        }
        // The archive sits at the sandbox top level, which is why expect_nothing_outside allows
        // archive.tar there.
        testing::write_file(sandbox_.path() / "archive.tar", testing::make_tar(entries));
        // The run is "room", so a result name must be room alone or room followed by a dot or an
        // underscore.
        return extract_file(sandbox_.path() / "archive.tar", dir(), {"room"});
    }
    // Nothing changed or appeared outside dir.
    void expect_nothing_outside() const {
        // Catches any write into outside/, whether it changes victim or adds entries below it.
        EXPECT_EQ(testing::snapshot_tree(outside()), before_);
        std::set<std::string> top;
        // A file planted next to dir, such as ../planted, would add a fourth name here.
        for (const auto& e : fs::directory_iterator(sandbox_.path())) {
            top.insert(e.path().filename().string());
        }
        EXPECT_EQ(top, (std::set<std::string>{"archive.tar", "dir", "outside"}));
    }

  private:
    TempFolder sandbox_;
    // The outside tree as recorded at construction.
    std::map<std::string, std::string> before_;
};

// One hostile extraction: the entries to extract, whether the extractor must refuse them with the
// Unsafe kind, and an optional hook that plants links in dir beforehand.
struct HostileCase {
    const char* name;
    std::vector<TarEntry> entries;
    bool refused;  // the extraction ends with the Unsafe error
    // Prepares dir before extraction (e.g. plants a link leading out).
    void (*prepare)(const fs::path& dir, const fs::path& outside);
};

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

// Whether the archive is refused or not, nothing outside dir may change and the download folder
// must hold no temporary files afterwards.
TEST_P(HostileArchiveTest, WritesNothingOutsideTheTarget) {
    const auto& c = GetParam();
    HostileArchive setup;
    // prepare runs before extract, so the planted links are already in dir when the archive names
    // them.
    if (c.prepare) c.prepare(setup.dir(), setup.outside());
    auto result = setup.extract(c.entries);
    if (c.refused) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Unsafe) << result.error().text;
    } else {
        // A case that is not refused still has to succeed: the link entry is skipped and the file
        // stays inside, as LinksAreNotCreatedAndFilesThroughThemStayInside checks.
        EXPECT_TRUE(result.has_value()) << result.error().text;
    }
    setup.expect_nothing_outside();
    for (const auto& e : fs::directory_iterator(setup.dir() / ".vaskor")) {
        // The ledger of what was written stays; nothing else may.
        if (e.path().filename() != "written") ADD_FAILURE() << "temporary file left: " << e.path();
    }
}

// Makes dir/escape a link to the outside folder, so escape/room.out would land outside if the link
// were followed.
void plant_folder_link(const fs::path& dir, const fs::path& outside) {
    fs::create_symlink(outside, dir / "escape");
}
// The link's name starts with room, so it passes the result-name rule and the case reaches the
// link check itself.
void plant_file_link(const fs::path& dir, const fs::path& outside) {
    fs::create_symlink(outside / "victim", dir / "room_link");
}

// The tests' run is "room".
const ExtractRules kRules{"room"};

// A file entry whose content is "pwned"; tests read it back to see where it landed.
TarEntry file(const std::string& path) {
    return {path, "pwned", TarEntry::Type::File, ""};
}

// Refused cases are paths that climb with "..", absolute paths, and paths through or onto links
// planted in dir. Accepted cases are symlink and hard link entries inside the archive: these are
// not created, so a later file under the same name goes into a real folder inside dir.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchiveTest,
    ::testing::Values(
        HostileCase{"parent", {file("../outside/victim")}, true, nullptr},
        HostileCase{"parent_new_file", {file("../planted")}, true, nullptr},
        HostileCase{"parent_inside_path", {file("a/../../outside/victim")}, true, nullptr},
        HostileCase{"absolute", {file("{OUTSIDE}/victim")}, true, nullptr},
        HostileCase{"absolute_new_file", {file("{OUTSIDE}/planted")}, true, nullptr},
        HostileCase{"symlink_entry_absolute_then_file",
                    {{"abs", "", TarEntry::Type::Symlink, "{OUTSIDE}"}, file("abs/room.out")},
                    false,
                    nullptr},
        HostileCase{
            "through_planted_folder_link", {file("escape/room.out")}, true, plant_folder_link},
        HostileCase{"onto_planted_file_link", {file("room_link")}, true, plant_file_link},
        HostileCase{"symlink_entry_then_file_through_it",
                    {{"link", "", TarEntry::Type::Symlink, "../outside"}, file("link/room.out")},
                    false,
                    nullptr},
        HostileCase{
            "symlink_entry_then_file_onto_it",
            {{"room_vl", "", TarEntry::Type::Symlink, "../outside/victim"}, file("room_vl")},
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

// The symlink entry is dropped, so link/room.out makes link a plain folder inside dir, and the
// hard link entry is not written at all.
TEST(ExtractArchive, LinksAreNotCreatedAndFilesThroughThemStayInside) {
    HostileArchive setup;
    auto result = setup.extract({{"link", "", TarEntry::Type::Symlink, "../outside"},
                                 file("link/room.out"),
                                 {"hl", "", TarEntry::Type::Hardlink, "../outside/victim"}});
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(fs::is_symlink(setup.dir() / "link"));
    EXPECT_EQ(testing::read_file(setup.dir() / "link/room.out"), "pwned");
    EXPECT_FALSE(fs::exists(setup.dir() / "hl"));
}

// The refused entry sits between two valid ones, and neither valid one is written, so every entry
// is checked before the first one is extracted. The error names the offending path as the archive
// gives it.
TEST(ExtractArchive, NothingIsWrittenWhenAnEntryIsRefused) {
    HostileArchive setup;
    auto result = setup.extract({file("room.out"), file("../x"), file("room.smv")});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "archive entry outside the target folder: ../x");
    EXPECT_FALSE(fs::exists(setup.dir() / "room.out"));
    EXPECT_FALSE(fs::exists(setup.dir() / "room.smv"));
}

// An archive holds the run's results and nothing else: a hidden name at any
// depth (a shell's start file, a desktop's autostart entry) or a file that is
// not named after the run refuses the whole archive, before anything of it is
// written.
struct NotAResultCase {
    const char* name;
    std::vector<TarEntry> entries;
    // The exact text of the Unsafe error the case expects.
    std::string error;
};

class NotAResult : public ::testing::TestWithParam<NotAResultCase> {};

// Each case's entries are placed between valid results, so the refusal can only come from them. A
// .bashrc planted beforehand must survive, even in the dotfile case that names it.
TEST_P(NotAResult, RefusesTheArchiveAndWritesNothing) {
    HostileArchive setup;
    testing::write_file(setup.dir() / ".bashrc", "the user's own");
    std::vector<TarEntry> entries{file("room.out"), {"room/", "", TarEntry::Type::Folder, ""}};
    entries.insert(entries.end(), GetParam().entries.begin(), GetParam().entries.end());
    entries.push_back(file("room.smv"));
    auto result = setup.extract(entries);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Unsafe);
    EXPECT_EQ(result.error().text, GetParam().error);
    EXPECT_EQ(testing::read_file(setup.dir() / ".bashrc"), "the user's own");
    std::set<std::string> left;
    // The recursive walk also enters .vaskor, so the expected set shows that the download folder
    // stays empty and that no result was written.
    for (const auto& e : fs::recursive_directory_iterator(setup.dir())) {
        left.insert(fs::relative(e.path(), setup.dir()).generic_string());
    }
    EXPECT_EQ(left, (std::set<std::string>{".bashrc", ".vaskor"}));
    setup.expect_nothing_outside();
}

// Hidden names are refused at any depth, after "./", and for folder and link entries. A name is
// also refused unless its last component is the chid followed by nothing, a dot or an underscore,
// which is why roomy.out fails while the folder room/ passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotAResult,
    ::testing::Values(
        NotAResultCase{"dotfile", {file(".bashrc")}, "archive entry with a hidden name: .bashrc"},
        NotAResultCase{"dotfile_after_dot_slash",
                       {file("./.profile")},
                       "archive entry with a hidden name: ./.profile"},
        NotAResultCase{"hidden_folder",
                       {file(".config/autostart/room.desktop")},
                       "archive entry with a hidden name: .config/autostart/room.desktop"},
        NotAResultCase{"hidden_folder_entry",
                       {{".config/", "", TarEntry::Type::Folder, ""}},
                       "archive entry with a hidden name: .config/"},
        NotAResultCase{"hidden_link",
                       {{".vaskor/written", "", TarEntry::Type::Symlink, "/dev/null"}},
                       "archive entry with a hidden name: .vaskor/written"},
        NotAResultCase{"hidden_below_a_result_folder",
                       {file("room/.hidden_room.out")},
                       "archive entry with a hidden name: room/.hidden_room.out"},
        NotAResultCase{"other_name",
                       {file("notes.txt")},
                       "archive entry that is not a result of room: notes.txt"},
        NotAResultCase{"longer_name_with_the_chid_inside",
                       {file("roomy.out")},
                       "archive entry that is not a result of room: roomy.out"},
        NotAResultCase{"other_name_in_a_folder",
                       {file("room/autostart.desktop")},
                       "archive entry that is not a result of room: room/autostart.desktop"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// slices/ is not named after the run, yet room_1_1.sf below it passes: only the last component has
// to match, and a leading "./" is accepted.
TEST(ExtractArchive, ResultNamesAreTheChidItsExtensionsAndItsSuffixes) {
    HostileArchive setup;
    auto result = setup.extract({file("room"), file("room.out"), file("room_hrr.csv"),
                                 file("slices/room_1_1.sf"), file("./room.smv")});
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(testing::read_file(setup.dir() / "slices/room_1_1.sf"), "pwned");
}

// A file in the folder that no download wrote (the user's own input, an
// edited copy) is never replaced without a word; one that a download wrote
// is, and so is one that already holds the same bytes.
TEST(ExtractArchive, ReplacesOnlyWhatADownloadWroteOrWhatIsTheSame) {
    // room.smv already holds "pwned", the same bytes the archive brings, so only room.fds and
    // slices/room_1.sf block the extraction.
    HostileArchive setup;
    testing::write_file(setup.dir() / "room.fds", "the user's input");
    testing::write_file(setup.dir() / "room.smv", "pwned");
    testing::write_file(setup.dir() / "slices/room_1.sf", "edited by the user");
    auto refused = setup.extract(
        {file("room.out"), file("room.fds"), file("room.smv"), file("slices/room_1.sf")});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ExtractFailure::Kind::Unsafe);
    // The error lists every blocking file by its path relative to dir, in archive order, separated
    // by commas.
    EXPECT_EQ(refused.error().text,
              "the download would replace files in " + setup.dir().string() +
                  " that no download wrote: room.fds, slices/room_1.sf; move them away or "
                  "choose another folder");
    EXPECT_EQ(testing::read_file(setup.dir() / "room.fds"), "the user's input");
    // room.out comes first in the archive yet is not written, because the check runs before any
    // write.
    EXPECT_FALSE(fs::exists(setup.dir() / "room.out"));

    fs::remove(setup.dir() / "room.fds");
    fs::remove(setup.dir() / "slices/room_1.sf");
    // Once the user's files are gone, this extraction succeeds and writes these three files, which
    // lets the next extraction replace them.
    auto first = setup.extract({file("room.out"), file("room.fds"), file("room.smv")});
    ASSERT_TRUE(first.has_value()) << first.error().text;
    // A later download of the folder replaces what the earlier one wrote.
    auto second = setup.extract({{"room.out", "newer", TarEntry::Type::File, ""},
                                 {"room.fds", "newer", TarEntry::Type::File, ""}});
    ASSERT_TRUE(second.has_value()) << second.error().text;
    EXPECT_EQ(testing::read_file(setup.dir() / "room.out"), "newer");
    EXPECT_EQ(testing::read_file(setup.dir() / "room.fds"), "newer");
}

// Uses a bare folder instead of HostileArchive, so out/.vaskor is made by hand. The callback runs
// once after each entry: the folder adds 0, room_a brings the total to 5 and room_b to 8, while
// archive_length stays the tar's full size.
TEST(ExtractArchive, ReportsTotalsAfterEveryEntry) {
    TempFolder folder;
    const std::string tar = testing::make_tar({{"d/", "", TarEntry::Type::Folder, ""},
                                               {"d/room_a", "12345", TarEntry::Type::File, ""},
                                               {"./room_b", "678", TarEntry::Type::File, ""}});
    testing::write_file(folder.path() / "a.tar", tar);
    fs::create_directories(folder.path() / "out/.vaskor");
    std::vector<std::uint64_t> extracted;
    auto result = extract_file(folder.path() / "a.tar", folder.path() / "out", kRules,
                               [&](const ExtractTotals& t) {
                                   EXPECT_EQ(t.archive_length, tar.size());
                                   extracted.push_back(t.extracted);
                               });
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(extracted, (std::vector<std::uint64_t>{0, 5, 8}));
    // The leading "./" is dropped, so room_b lands directly in out.
    EXPECT_EQ(testing::read_file(folder.path() / "out/room_b"), "678");
}

// "abc" plus a 5000-byte trailing hole must read back as 5003 bytes; a file cut off at its last
// data byte would hold only 3.
TEST(ExtractArchive, SparseEntryEndingInAHoleGetsItsFullSize) {
    TempFolder folder;
    TarEntry sparse{"room_sparse.bin", "abc", TarEntry::Type::File, ""};
    sparse.hole_after = 5000;
    testing::write_file(folder.path() / "a.tar", testing::make_tar({sparse}));
    fs::create_directories(folder.path() / "out/.vaskor");
    auto result = extract_file(folder.path() / "a.tar", folder.path() / "out", kRules);
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(testing::read_file(folder.path() / "out/room_sparse.bin"),
              "abc" + std::string(5000, '\0'));
}

// out/room is a folder that is not empty, so the extracted file cannot be moved onto it. The
// failure is Persist rather than Unsafe, and nothing is left in .vaskor.
TEST(ExtractArchive, FileOverAFolderCannotBePersisted) {
    TempFolder folder;
    testing::write_file(folder.path() / "a.tar",
                        testing::make_tar({{"room", "x", TarEntry::Type::File, ""}}));
    fs::create_directories(folder.path() / "out/.vaskor");
    fs::create_directories(folder.path() / "out/room/inner");
    auto result = extract_file(folder.path() / "a.tar", folder.path() / "out", kRules);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Persist);
    EXPECT_TRUE(result.error().text.starts_with("failed to persist temporary file: "))
        << result.error().text;
    EXPECT_TRUE(fs::is_empty(folder.path() / "out/.vaskor"));
}

// The archive is cut at 50000 of its more than 100000 bytes, inside room_big's data, so reading
// fails as Untar and no partly written file is left in out.
TEST(ExtractArchive, TruncatedArchiveIsUntar) {
    TempFolder folder;
    const std::string tar =
        testing::make_tar({{"room_big", std::string(100000, 'q'), TarEntry::Type::File, ""}});
    testing::write_file(folder.path() / "a.tar", tar.substr(0, 50000));
    fs::create_directories(folder.path() / "out/.vaskor");
    auto result = extract_file(folder.path() / "a.tar", folder.path() / "out", kRules);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ExtractFailure::Kind::Untar) << result.error().text;
    EXPECT_FALSE(fs::exists(folder.path() / "out/room_big"));
}

}  // namespace
}  // namespace vaskor::cli
