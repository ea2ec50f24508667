// The ledger of the files that downloads wrote into a folder: a later
// download replaces such a file only while it is still what the download left
// there, and a ledger that is not the user's own regular file is refused at
// once (never waited on).

#include "download_ledger.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "download_run_helpers.hpp"
#include "file_output.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"

namespace vaskor::cli {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::TarEntry;
using testing::TempFolder;

// model.out is 20000 copies of the version's last character, so the "v1" and "v2" archives differ
// in both files.
std::vector<TarEntry> entries(const std::string& version) {
    return {
        {"model.fds", "&HEAD CHID='model' TITLE='" + version + "' /\n", TarEntry::Type::File, ""},
        {"model.out", std::string(20000, version.back()), TarEntry::Type::File, ""}};
}

fs::path ledger_of(const fs::path& dir) {
    return dir / ".vaskor" / "written";
}

// The download, which must end within 20 seconds; one that waits on a FIFO
// planted as the ledger is let go by opening its other end.
testing::Run download_within(const FakeService& service, const fs::path& dir) {
    // The download runs on another thread, so a call blocked on a planted FIFO can be noticed
    // after 20 seconds instead of hanging the test.
    auto future = std::async(std::launch::async,
                             [&] { return testing::download(testing::client_for(service), dir); });
    if (future.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return future.get();
    ADD_FAILURE() << "the download is still waiting after 20 seconds";
    // Opening the read end without blocking lets a writer's open of the FIFO complete. The
    // descriptor lives until the function returns, so it is still open while future.get() waits.
    FileDescriptor reader(::open(ledger_of(dir).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return future.get();
}

// needs_root marks cases whose plant hands the ledger to another user with chown.
struct PlantedLedgerCase {
    const char* name;
    void (*plant)(const fs::path& ledger, const fs::path& outside_file);
    std::string error;  // after the ledger's path
    bool needs_root = false;
};

class PlantedLedger : public ::testing::TestWithParam<PlantedLedgerCase> {};

// Each planted ledger must make the download fail with the ledger's path followed by the case's
// message. The outside notes file must be unchanged, and nothing must be extracted into dir.
TEST_P(PlantedLedger, IsRefusedAtOnce) {
    const auto& c = GetParam();
    if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs to give a file to another user";
    TempFolder sandbox;
    const fs::path dir = sandbox.path() / "dir";
    const fs::path outside_file = sandbox.path() / "notes.txt";
    testing::write_file(outside_file, "the user's notes\n");
    fs::create_directories(dir / ".vaskor");
    // dir/.vaskor exists beforehand, so the plant can put its entry where the ledger goes.
    c.plant(ledger_of(dir), outside_file);
    FakeService service(testing::make_tar(entries("v1")));

    auto run = download_within(service, dir);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(format_client_error(run.result.error()), ledger_of(dir).string() + c.error);
    EXPECT_EQ(testing::read_file(outside_file), "the user's notes\n");
    EXPECT_FALSE(fs::exists(dir / "model.fds"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLedger,
    ::testing::Values(PlantedLedgerCase{"fifo",
                                        [](const fs::path& ledger, const fs::path&) {
                                            // The download opens this FIFO while no reader exists,
                                            // which is why download_within is used.
                                            ASSERT_EQ(::mkfifo(ledger.c_str(), 0666), 0);
                                        },
                                        " is not a regular file"},
                      PlantedLedgerCase{"link",
                                        [](const fs::path& ledger, const fs::path& outside) {
                                            // A symbolic link aimed at the notes file outside dir.
                                            fs::create_symlink(outside, ledger);
                                        },
                                        " is a symbolic link, which a download does not follow"},
                      PlantedLedgerCase{
                          "hard_link",
                          [](const fs::path& ledger, const fs::path& outside) {
                              // The hard link shares the notes file's inode, so the ledger would
                              // have a second name outside dir.
                              fs::create_hard_link(outside, ledger);
                          },
                          " has another name (a hard link), which a download does not write "
                          "through"},
                      PlantedLedgerCase{"of_another_user",
                                        [](const fs::path& ledger, const fs::path&) {
                                            // The 10 bytes are the 9 of "model.fds" plus its NUL;
                                            // the explicit length is needed because a plain
                                            // literal would stop at the NUL.
                                            testing::write_file(ledger,
                                                                std::string("model.fds\0", 10));
                                            ASSERT_EQ(::chown(ledger.c_str(), 4242, 4242), 0);
                                        },
                                        " belongs to another user", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Rewrites the file in place: same inode and, with `same_size`, same length.
void edit_in_place(const fs::path& file, bool same_size) {
    // Changing the middle character keeps the length when same_size is true.
    std::string text = testing::read_file(file);
    text[text.size() / 2] = '#';
    if (!same_size) text += "! the user's line\n";
    // An fstream opened for both input and output does not truncate, so the text is written into
    // the same inode. A longer text extends the file, and the stream flushes when the temporary is
    // destroyed.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << text;
}

// replaced tells whether the later download must succeed and write v2's files.
struct LaterDownloadCase {
    const char* name;
    bool first_download;                   // an earlier download wrote the folder's files
    void (*between)(const fs::path& dir);  // what happens to the folder after it
    bool replaced;                         // else model.fds is in the way of the later download
};

class LaterDownload : public ::testing::TestWithParam<LaterDownloadCase> {};

// The first download leaves a ledger record for each file. Removing the stored archive makes the
// later download fetch and extract again, so it meets the files as the between step left them.
TEST_P(LaterDownload, ReplacesOnlyWhatIsStillAsADownloadWroteIt) {
    const auto& c = GetParam();
    TempFolder sandbox;
    const fs::path dir = sandbox.path() / "dir";
    fs::create_directories(dir);
    if (c.first_download) {
        FakeService first(testing::make_tar(entries("v1")));
        auto run = testing::download(testing::client_for(first), dir);
        ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
        // The folder's newer snapshot: a new archive to fetch.
        fs::remove(dir / ".vaskor" / testing::kRunIdText / testing::kSnapshotText);
    }
    // File times advance in ticks of the kernel's clock (a few milliseconds):
    // the user's edit comes after the download's tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This runs after the sleep, so an edit gets a modification time different from the one the
    // first download recorded.
    c.between(dir);
    // Kept so that a refused download can be shown to leave model.fds exactly as it found it.
    const std::string before = testing::read_file(dir / "model.fds");

    FakeService later(testing::make_tar(entries("v2")));
    auto run = testing::download(testing::client_for(later), dir);
    if (c.replaced) {
        ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
        EXPECT_EQ(testing::read_file(dir / "model.fds"), entries("v2")[0].content);
        EXPECT_EQ(testing::read_file(dir / "model.out"), entries("v2")[1].content);
    } else {
        ASSERT_FALSE(run.result.has_value());
        // In every refused case model.fds is the only file in dir that is in the way, so the
        // message names it alone.
        EXPECT_EQ(format_client_error(run.result.error()),
                  "the download would replace files in " + dir.string() +
                      " that no download wrote: model.fds; move them away or choose another "
                      "folder");
        EXPECT_EQ(testing::read_file(dir / "model.fds"), before);
    }
}

// An edit of the same size keeps both the size and the inode, and is still refused because its
// modification time differs. Saving through a rename gives a new inode. A ledger entry holding
// only a name is refused when the file differs from the incoming one, but the download succeeds
// when the file already holds v2's bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaterDownload,
    ::testing::Values(
        LaterDownloadCase{"untouched", true, [](const fs::path&) {}, true},
        LaterDownloadCase{"edited_in_place_same_size", true,
                          [](const fs::path& dir) { edit_in_place(dir / "model.fds", true); },
                          false},
        LaterDownloadCase{"edited_in_place_longer", true,
                          [](const fs::path& dir) { edit_in_place(dir / "model.fds", false); },
                          false},
        LaterDownloadCase{"saved_as_a_new_file", true,
                          [](const fs::path& dir) {
                              testing::write_file(dir / "model.fds.new", "&HEAD CHID='mine' /\n");
                              fs::rename(dir / "model.fds.new", dir / "model.fds");
                          },
                          false},
        // A ledger of an earlier version lists names only: it cannot say
        // whether the user has edited the file since.
        LaterDownloadCase{"listed_by_an_earlier_version", false,
                          [](const fs::path& dir) {
                              testing::write_file(dir / "model.fds", "&HEAD CHID='mine' /\n");
                              // Two names, each ended by a NUL: 9 + 1 + 9 + 1 = 20 bytes, with no
                              // size, inode or time records.
                              testing::write_file(ledger_of(dir),
                                                  std::string("model.fds\0model.out\0", 20));
                          },
                          false},
        LaterDownloadCase{"listed_by_an_earlier_version_with_the_same_bytes", false,
                          [](const fs::path& dir) {
                              testing::write_file(dir / "model.fds", entries("v2")[0].content);
                              testing::write_file(ledger_of(dir), std::string("model.fds\0", 10));
                          },
                          true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What a ledger's bytes say about a file of 5 bytes, inode 77, modified at
// 1700000000.123456789.
struct LedgerTextCase {
    // text holds the ledger's raw bytes, NULs included.
    const char* name;
    std::string text;
    bool written;  // the file is still as a download wrote it
};

class LedgerText : public ::testing::TestWithParam<LedgerTextCase> {};

// Checks the ledger against a made-up stat, without any real file. Only the fields that a record
// holds are set: mode, size, inode and modification time.
TEST_P(LedgerText, SaysWhetherTheFileIsStillAsWritten) {
    TempFolder sandbox;
    testing::write_file(sandbox.path() / ".vaskor" / kLedgerName, GetParam().text);
    auto folders = open_download_folders(sandbox.path(), testing::kRunIdText);
    ASSERT_TRUE(folders.has_value()) << folders.error().text;
    auto ledger = DownloadLedger::open(folders->download);
    ASSERT_TRUE(ledger.has_value()) << ledger.error().text;
    struct stat now {};
    now.st_mode = S_IFREG | 0644;
    now.st_size = 5;
    now.st_ino = 77;
    now.st_mtim = {1700000000, 123456789};
    // The answer depends only on the ledger text, because the stat is the same in every case.
    EXPECT_EQ(ledger->still_written("room/model.out", now), GetParam().written);
}

using namespace std::string_literals;

// A record is a path, then a NUL, then "/size/inode/seconds.nanoseconds", then a NUL, read here
// against 5, 77 and 1700000000.123456789. The last entry for a path decides: a later record
// replaces an earlier one, and a later entry with only a name cancels the record. A missing final
// NUL, a non-digit, trailing text or a record with no path before it all give false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerText,
    ::testing::Values(
        LedgerTextCase{"record", "room/model.out\0/5/77/1700000000.123456789\0"s, true},
        LedgerTextCase{"other_size", "room/model.out\0/6/77/1700000000.123456789\0"s, false},
        LedgerTextCase{"other_inode", "room/model.out\0/5/78/1700000000.123456789\0"s, false},
        LedgerTextCase{"other_time", "room/model.out\0/5/77/1700000000.123456788\0"s, false},
        LedgerTextCase{"other_path", "room/model.smv\0/5/77/1700000000.123456789\0"s, false},
        LedgerTextCase{"entry_of_an_earlier_version", "room/model.out\0"s, false},
        LedgerTextCase{"later_record_replaces_an_earlier",
                       "room/model.out\0/9/9/9.000000000\0a\0"
                       "room/model.out\0/5/77/1700000000.123456789\0"s,
                       true},
        LedgerTextCase{"later_entry_without_record",
                       "room/model.out\0/5/77/1700000000.123456789\0room/model.out\0"s, false},
        LedgerTextCase{"record_cut_short", "room/model.out\0/5/77/1700000000.123456789"s, false},
        LedgerTextCase{"record_unreadable", "room/model.out\0/5/77/17000x0000.1\0"s, false},
        LedgerTextCase{"record_with_trailing_text",
                       "room/model.out\0/5/77/1700000000.123456789 \0"s, false},
        LedgerTextCase{"record_without_path", "/5/77/1700000000.123456789\0"s, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A record written is read back by the next download, and only the file
// just as it was written matches it.
TEST(DownloadLedger, RecordIsReadBackByTheNextDownload) {
    // The stat is made up, so the record can be checked with exact values.
    TempFolder sandbox;
    auto folders = open_download_folders(sandbox.path(), testing::kRunIdText);
    ASSERT_TRUE(folders.has_value()) << folders.error().text;
    struct stat written {};
    written.st_mode = S_IFREG | 0644;
    written.st_size = 123;
    written.st_ino = 4567;
    written.st_mtim = {1800000000, 5};
    {
        auto ledger = DownloadLedger::open(folders->download);
        ASSERT_TRUE(ledger.has_value()) << ledger.error().text;
        // The same ledger object answers for the record it has just written.
        ASSERT_TRUE(ledger->record("slices/room_1_1.sf", written).has_value());
        EXPECT_TRUE(ledger->still_written("slices/room_1_1.sf", written));
    }
    // The nanoseconds are padded to nine digits, so 5 is written as "000000005"; the ledger closed
    // when the object left the block above.
    EXPECT_EQ(testing::read_file(sandbox.path() / ".vaskor" / kLedgerName),
              "slices/room_1_1.sf\0/123/4567/1800000000.000000005\0"s);
    // A fresh open reads the record back from the file.
    auto next = DownloadLedger::open(folders->download);
    ASSERT_TRUE(next.has_value()) << next.error().text;
    EXPECT_TRUE(next->still_written("slices/room_1_1.sf", written));
    // Changing the modification time by one nanosecond is enough for the file to stop matching.
    struct stat touched = written;
    touched.st_mtim.tv_nsec = 6;
    EXPECT_FALSE(next->still_written("slices/room_1_1.sf", touched));
    // The same size, inode and time with a folder's mode do not match, so only regular files do.
    struct stat folder = written;
    folder.st_mode = S_IFDIR | 0755;
    EXPECT_FALSE(next->still_written("slices/room_1_1.sf", folder));
}

}  // namespace
}  // namespace vaskor::cli
