/*
 * Tests install_tar_archive against a program folder that InstalledProgram sets up under a
 * temporary root. write_tar builds archives entry by entry, so malformed packages can be made;
 * make_tar_gz packs a real folder. Successful cases compare the installed folder with the source
 * folder. Refused cases check the start of the error text and that the program folder and its
 * surroundings are unchanged.
 */
#include "updater/linux_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.hpp"
#include "updater/release.hpp"
#include "updater/update_error.hpp"

namespace fs = std::filesystem;

namespace vaskor::updater {
namespace {

using testing::InstalledProgram;
using testing::make_program_folder;
using testing::make_tar_gz;
using testing::read_file;
using testing::run;
using testing::snapshot;
using testing::TempDir;
using testing::write_file;

// type is a libarchive file type. symlink and hardlink are link targets, set only when non-empty.
struct Entry {
    std::string name;
    mode_t type = AE_IFREG;
    std::string content{};
    std::string symlink{};
    std::string hardlink{};
};

// Writes a gzip-compressed tar archive holding exactly these entries.
void write_tar(const fs::path& path, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // ASSERT_* here only returns from write_tar, and the calling test keeps running.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        // Folders get 0755 and every other entry gets 0644.
        archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
        if (!e.symlink.empty()) archive_entry_set_symlink(entry, e.symlink.c_str());
        if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
        // The size comes from content, so entries without content, links included, have size 0.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        if (!e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // Sorted, so the result compares equal whatever order the directory is read in.
    std::sort(names.begin(), names.end());
    return names;
}

// The version the packages below are installed as, and their marker file.
const cli::SemVer kNext = parse_version("0.15.0");
// Marker file holding the version that the installer compares with kNext.
const Entry kMarker{".vaskor-client", AE_IFREG, "0.15.0\n"};

class LinuxInstall : public ::testing::Test {
  protected:
    // packages lives beside the program folder, so it is one place an escaping entry could land.
    void SetUp() override { fs::create_directories(root_ / "packages"); }

    void expect_unchanged() const { program_.expect_unchanged(); }

    void install(const fs::path& archive) const {
        install_tar_archive(archive, install_dir_, kNext);
    }

    // Returns the error text, or "(no failure)", so expectations compare texts even when nothing
    // throws.
    std::string failure_of(const fs::path& archive) const {
        try {
            install(archive);
        } catch (const UpdateError& e) {
            return e.what();
        }
        return "(no failure)";
    }

    TempDir root_;
    // Declared after root_, so the program is created inside a root that already exists, and
    // install_dir_ then reads its folder.
    InstalledProgram program_{root_.path()};
    const fs::path install_dir_ = program_.folder();
};

TEST_F(LinuxInstall, ReplacesTheProgramFolder) {
    const auto next = root_ / "next";
    make_program_folder(next, "0.15.0");
    write_file(next / "share" / "added.txt", "new file");
    fs::create_symlink("share/notes.txt", next / "notes-link");
    const auto archive = root_ / "packages" / "next.tar.gz";
    make_tar_gz(next, archive);
    // The installed folder is changed first. The snapshot comparison then shows that a removed
    // file comes back and that a file found only in the old version is gone.
    fs::remove(install_dir_ / "share" / "notes.txt");
    write_file(install_dir_ / "old-only.txt", "removed by the update");

    install(archive);

    EXPECT_EQ(snapshot(install_dir_), snapshot(next));
    EXPECT_EQ(program_.version(), "0.15.0\n");
    // apps holds only the program folder afterwards, so no temporary or backup folder is left
    // beside it.
    EXPECT_EQ(names_in(root_ / "apps"), std::vector<std::string>{"vaskor-client"});
}

TEST_F(LinuxInstall, KeepsThePermissionsOfTheProgramFolder) {
    // 0750 differs from the 0755 that write_tar gives the archive's ./ entry, so the check shows
    // the folder keeps its own permissions.
    fs::permissions(install_dir_, fs::perms(0750));
    const auto archive = root_ / "packages" / "p.tar.gz";
    write_tar(
        archive,
        {{"./", AE_IFDIR}, kMarker, {"bin/", AE_IFDIR}, {"bin/vaskor-client", AE_IFREG, "x"}});
    install(archive);
    EXPECT_EQ(fs::status(install_dir_).permissions(), fs::perms(0750));
}

TEST_F(LinuxInstall, UnpacksHardLinksInsideTheFolder) {
    const auto archive = root_ / "packages" / "p.tar.gz";
    write_tar(archive,
              {kMarker, {"a.txt", AE_IFREG, "shared"}, {"b.txt", AE_IFREG, "", "", "a.txt"}});
    install(archive);
    EXPECT_EQ(read_file(install_dir_ / "b.txt"), "shared");
    // equivalent shows that b.txt is a hard link to a.txt, not a copy.
    EXPECT_TRUE(fs::equivalent(install_dir_ / "a.txt", install_dir_ / "b.txt"));
}

struct BadPackage {
    const char* name;
    std::vector<Entry> entries;
    const char* message;
};

class RefusedPackage : public LinuxInstall, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(RefusedPackage, LeavesTheProgramAsItWas) {
    const auto archive = root_ / "packages" / "bad.tar.gz";
    write_tar(archive, GetParam().entries);
    // rfind(message, 0) == 0 tests that the error starts with the expected text. The second
    // failure_of runs the install again only to print its text.
    EXPECT_EQ(failure_of(archive).rfind(GetParam().message, 0), 0u) << failure_of(archive);
    expect_unchanged();
    // These are the two files that no entry may create: one beside the program folder in apps, and
    // one in packages.
    EXPECT_FALSE(fs::exists(root_ / "apps" / "escape.txt"));
    EXPECT_FALSE(fs::exists(root_ / "packages" / "evil.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, RefusedPackage,
    ::testing::Values(
        BadPackage{"Empty", {}, "the update package is empty"},
        BadPackage{"OnlyTheRoot", {{"./", AE_IFDIR}}, "the update package is empty"},
        BadPackage{"NotAProgramFolder",
                   {{"vaskor-client", AE_IFREG, "x"}},
                   "the update package has no .vaskor-client file at its top"},
        BadPackage{"MarkerBelowTheTop",
                   {{"sub/.vaskor-client", AE_IFREG, "0.15.0\n"}},
                   "the update package has no .vaskor-client file at its top"},
        BadPackage{"AnotherVersion",
                   {{".vaskor-client", AE_IFREG, "0.10.0\n"}},
                   "the update package holds version 0.10.0, not the offered version 0.15.0"},
        BadPackage{"SameVersionOtherBuild",
                   {{".vaskor-client", AE_IFREG, "0.15.0+build.2"}},
                   "the update package holds version 0.15.0+build.2, not the offered version "
                   "0.15.0"},
        BadPackage{"MarkerWithoutVersion",
                   {{".vaskor-client", AE_IFREG}},
                   "the update package's .vaskor-client file does not hold a version: invalid "
                   "version \"\": "},
        BadPackage{"MarkerWithMoreThanTheVersion",
                   {{".vaskor-client", AE_IFREG, "0.15.0\n\n"}},
                   "the update package's .vaskor-client file does not hold a version: invalid "
                   "version \"0.15.0\n\": "},
        BadPackage{"MarkerTooLarge",
                   {{".vaskor-client", AE_IFREG, "0.15.0" + std::string(2000, ' ')}},
                   "the update package's .vaskor-client file does not hold a version: it has "
                   "2006 bytes"},
        BadPackage{"ParentPath",
                   {{"vaskor-client", AE_IFREG, "x"}, {"../escape.txt", AE_IFREG, "x"}},
                   "the update package holds a path leaving its folder: ../escape.txt"},
        BadPackage{"ParentInside",
                   {{"bin/../../escape.txt", AE_IFREG, "x"}},
                   "the update package holds a path leaving its folder: bin/../../escape.txt"},
        BadPackage{"AbsolutePath",
                   {{"/tmp/vaskor-absolute.txt", AE_IFREG, "x"}},
                   "the update package holds an absolute path: /tmp/vaskor-absolute.txt"},
        BadPackage{"Fifo",
                   {{"vaskor-client", AE_IFREG, "x"}, {"pipe", AE_IFIFO}},
                   "the update package holds a special file: pipe"},
        BadPackage{"HardLinkLeaving",
                   {{"a.txt", AE_IFREG, "", "", "../../packages/bad.tar.gz"}},
                   "the update package holds a path leaving its folder"},
        BadPackage{"ThroughASymlink",
                   {{"out", AE_IFLNK, "", "../../packages"}, {"out/evil.txt", AE_IFREG, "x"}},
                   "could not unpack the update package"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LinuxInstall, RefusesATruncatedArchive) {
    const auto next = root_ / "next";
    make_program_folder(next, "0.15.0");
    write_file(next / "big.bin", std::string(300000, 'z') + std::string(300000, 'q'));
    const auto archive = root_ / "packages" / "next.tar";
    // An uncompressed tar of a 600000-byte file, cut in half, ends inside that file's data and
    // must be reported as a read error.
    ASSERT_EQ(run({TAR_EXECUTABLE, "-cf", archive.string(), "-C", next.string(), "."}).status, 0);
    const auto whole = read_file(archive);
    write_file(archive, whole.substr(0, whole.size() / 2));
    EXPECT_EQ(failure_of(archive).rfind("could not read the update package: ", 0), 0u)
        << failure_of(archive);
    expect_unchanged();
}

TEST_F(LinuxInstall, RefusesAFileThatIsNoArchive) {
    const auto archive = root_ / "packages" / "noise.bin";
    // 4096 bytes in no archive format must also fail at reading.
    write_file(archive, std::string(4096, '\x7f'));
    EXPECT_EQ(failure_of(archive).rfind("could not read the update package: ", 0), 0u)
        << failure_of(archive);
    expect_unchanged();
}

TEST_F(LinuxInstall, NeverReplacesAFolderThatIsNotTheProgramsOwn) {
    fs::remove(install_dir_ / ".vaskor-client");
    // remember() records the state after the marker is removed, so expect_unchanged compares
    // against the folder without it.
    program_.remember();
    const auto next = root_ / "next";
    make_program_folder(next, "0.15.0");
    const auto archive = root_ / "packages" / "next.tar.gz";
    make_tar_gz(next, archive);
    // The message names the folder by its canonical path.
    EXPECT_EQ(failure_of(archive), "the program folder " + fs::canonical(install_dir_).string() +
                                       " has no .vaskor-client file, so it is not replaced");
    expect_unchanged();
}

TEST_F(LinuxInstall, RefusesAMissingProgramFolder) {
    const auto archive = root_ / "packages" / "p.tar.gz";
    write_tar(archive, {{"a.txt", AE_IFREG, "x"}});
    try {
        install_tar_archive(archive, root_ / "apps" / "missing", kNext);
        // Reached only if nothing is thrown. Here the message uses the path as given, not its
        // canonical form.
        FAIL();
    } catch (const UpdateError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "the program folder " + (root_ / "apps" / "missing").string() + " is not a folder");
    }
}

}  // namespace
}  // namespace vaskor::updater
