// A download into a folder that another local user can write to (a shared
// project folder): whatever they plant in it, before the download or while it
// runs, nothing is written outside the folder, and the download's own folders
// stay the user's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string_view>
#include <thread>

#include "download_run_helpers.hpp"
#include "file_output.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"

namespace vaskor::cli {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::http_answer;
using testing::kRunIdText;
using testing::kSnapshotText;
using testing::RawReply;
using testing::RawRequest;
using testing::TarEntry;

constexpr char kBashrc[] = "# the user's own shell start file\n";
// What a service that ignores Range sends: 48 bytes, with 200.
constexpr char kShortBody[] = "echo owned by whoever planted the partial file!\n";
static_assert(sizeof kShortBody - 1 == 48);

const std::vector<TarEntry> kEntries = {
    {"model.fds", "&HEAD CHID='model' /\n", TarEntry::Type::File, ""},
    {"model.out", std::string(30000, 'o'), TarEntry::Type::File, ""},
    {"model_hrr.csv", "s,kW\nTime,HRR\n0,0\n", TarEntry::Type::File, ""},
};

// sandbox/dir is the download's folder, which others can write to;
// sandbox/outside holds the user's files elsewhere (a shell start file
// standing for ~/.bashrc, a folder) that planted entries aim at.
class SharedFolder {
  public:
    SharedFolder() {
        fs::create_directories(dir());
        fs::create_directories(outside() / "folder");
        testing::write_file(bashrc(), kBashrc);
    }
    fs::path dir() const { return sandbox_.path() / "dir"; }
    fs::path outside() const { return sandbox_.path() / "outside"; }
    fs::path bashrc() const { return outside() / ".bashrc"; }
    fs::path download_folder() const { return dir() / ".vaskor"; }
    fs::path run_folder() const { return download_folder() / kRunIdText; }
    fs::path archive() const { return run_folder() / kSnapshotText; }
    fs::path part() const { return archive().string() + ".part"; }

    // Takes note of what is outside dir now.
    void note_outside() { before_ = testing::snapshot_tree(outside()); }
    // Nothing outside dir changed since note_outside, and nothing appeared
    // beside it.
    void expect_nothing_outside() const {
        EXPECT_EQ(testing::read_file(bashrc()), kBashrc);
        EXPECT_EQ(testing::snapshot_tree(outside()), before_);
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(sandbox_.path())) {
            top.insert(e.path().filename().string());
        }
        EXPECT_EQ(top, (std::set<std::string>{"dir", "outside"}));
    }

  private:
    testing::TempFolder sandbox_;
    std::map<std::string, std::string> before_;
};

enum class Service {
    Honest,        // honours Range
    IgnoresRange,  // 200 and a 48-byte body to every request of the archive
};

FakeService::ArchiveReply reply_of(Service service) {
    if (service == Service::Honest) return FakeService::honest_reply();
    return [](const RawRequest&, const std::string&) {
        return RawReply{http_answer("200 OK", {{"Content-Length", "48"}}, kShortBody),
                        std::nullopt};
    };
}

struct PlantedCase {
    const char* name;
    void (*plant)(const SharedFolder&);
    Service service;
    // The download's error; "{download}", "{run}", "{part}" and "{archive}"
    // stand for those paths.
    std::string error;
    bool needs_root = false;  // gives an entry to another user
};

class PlantedEntry : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedEntry, IsRefusedAndNothingOutsideIsWritten) {
    const auto& c = GetParam();
    if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs to give a file to another user";
    SharedFolder shared;
    c.plant(shared);
    shared.note_outside();
    FakeService service(testing::make_tar(kEntries), reply_of(c.service));
    auto run = testing::download(testing::client_for(service), shared.dir());

    ASSERT_FALSE(run.result.has_value());
    std::string expected = c.error;
    for (const auto& [key, path] :
         {std::pair<std::string, fs::path>{"{download}", shared.download_folder()},
          {"{run}", shared.run_folder()},
          {"{part}", shared.part()},
          {"{archive}", shared.archive()}}) {
        if (auto at = expected.find(key); at != std::string::npos) {
            expected.replace(at, key.size(), path.string());
        }
    }
    EXPECT_EQ(format_client_error(run.result.error()), expected);
    shared.expect_nothing_outside();
    for (const char* name : {"model.fds", "model.out", "model_hrr.csv"}) {
        EXPECT_FALSE(fs::exists(shared.dir() / name)) << name;
    }
}

void plant_part_link(const SharedFolder& s) {
    fs::create_directories(s.run_folder());
    fs::create_symlink(s.bashrc(), s.part());
}
void plant_part_hard_link(const SharedFolder& s) {
    fs::create_directories(s.run_folder());
    fs::create_hard_link(s.bashrc(), s.part());
}
void plant_part_of_another_user(const SharedFolder& s) {
    testing::write_file(s.part(), "0123456789");
    ASSERT_EQ(::chown(s.part().c_str(), 4242, 4242), 0);
}
void plant_download_folder_link(const SharedFolder& s) {
    fs::create_directory_symlink(s.outside() / "folder", s.download_folder());
}
void plant_download_folder_of_another_user(const SharedFolder& s) {
    fs::create_directories(s.download_folder());
    ASSERT_EQ(::chown(s.download_folder().c_str(), 4242, 4242), 0);
}
void plant_download_folder_file(const SharedFolder& s) {
    testing::write_file(s.download_folder(), "not a folder");
}
void plant_run_folder_link(const SharedFolder& s) {
    fs::create_directories(s.download_folder());
    fs::create_directory_symlink(s.outside() / "folder", s.run_folder());
}
void plant_archive_link(const SharedFolder& s) {
    fs::create_directories(s.run_folder());
    fs::create_symlink(s.bashrc(), s.archive());
}

constexpr char kLinkRefused[] = " is a symbolic link, which a download does not follow";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedEntry,
    ::testing::Values(
        PlantedCase{"part_link_service_ignores_range", plant_part_link, Service::IgnoresRange,
                    std::string("{part}") + kLinkRefused},
        PlantedCase{"part_link", plant_part_link, Service::Honest,
                    std::string("{part}") + kLinkRefused},
        PlantedCase{"part_hard_link", plant_part_hard_link, Service::IgnoresRange,
                    "{part} has another name (a hard link), which a download does not write "
                    "through"},
        PlantedCase{"part_of_another_user", plant_part_of_another_user, Service::IgnoresRange,
                    "{part} belongs to another user", true},
        PlantedCase{"download_folder_link", plant_download_folder_link, Service::Honest,
                    std::string("{download}") + kLinkRefused},
        PlantedCase{"download_folder_of_another_user", plant_download_folder_of_another_user,
                    Service::Honest, "{download} belongs to another user", true},
        PlantedCase{"download_folder_is_a_file", plant_download_folder_file, Service::Honest,
                    "{download} is not a folder"},
        PlantedCase{"run_folder_link", plant_run_folder_link, Service::Honest,
                    std::string("{run}") + kLinkRefused},
        PlantedCase{"archive_link", plant_archive_link, Service::Honest,
                    std::string("{archive}") + kLinkRefused}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The download's own folder and files are the user's alone: nobody else can
// create an entry in them.
TEST(DownloadFolder, IsMadeForTheUserAlone) {
    SharedFolder shared;
    FakeService service(testing::make_tar(kEntries));
    auto run = testing::download(testing::client_for(service), shared.dir());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    EXPECT_EQ(mode_of(shared.download_folder()), 0700u);
    EXPECT_EQ(mode_of(shared.run_folder()), 0700u);
    EXPECT_EQ(mode_of(shared.archive()), 0600u);
    EXPECT_EQ(mode_of(shared.download_folder() / "written"), 0600u);
    EXPECT_EQ(testing::read_file(shared.dir() / "model.out"), kEntries[1].content);
}

// A download folder that an earlier version made with the umask's mode (0777
// under umask 0) is kept, and others can no longer write to it.
TEST(DownloadFolder, ThatOthersCanWriteToIsClosedToThem) {
    SharedFolder shared;
    fs::create_directories(shared.run_folder());
    ASSERT_EQ(::chmod(shared.download_folder().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.run_folder().c_str(), 0775), 0);
    const std::string archive = testing::make_tar(kEntries);
    testing::write_file(shared.part(), archive.substr(0, 1000));
    FakeService service(archive);
    auto run = testing::download(testing::client_for(service), shared.dir());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    EXPECT_EQ(mode_of(shared.download_folder()), 0755u);
    EXPECT_EQ(mode_of(shared.run_folder()), 0755u);
    EXPECT_EQ(testing::read_file(shared.archive()), archive);
    EXPECT_EQ(testing::read_file(shared.dir() / "model.out"), kEntries[1].content);
}

// While a file of the results is being written, another user swaps its
// folder for a link to a folder outside, at the moment its temporary file
// appears. The file lands inside dir, or the download stops at the link. The
// swap races the writing of the file, so the download is tried a few times.
TEST(DownloadFolder, FolderSwappedForALinkDuringExtractionLeadsNowhere) {
    const std::string slice(8 << 20, 's');
    FakeService service(
        testing::make_tar({{"results/model_1_1.sf", slice, TarEntry::Type::File, ""}}));
    for (int attempt = 0; attempt < 10 && !HasFailure(); ++attempt) {
        SharedFolder shared;
        fs::create_directories(shared.dir() / "results");
        fs::create_directory_symlink(shared.outside() / "folder", shared.dir() / "swap");
        fs::create_directory(shared.download_folder());
        fs::permissions(shared.download_folder(), fs::perms::owner_all);
        shared.note_outside();

        FileDescriptor events(::inotify_init1(IN_CLOEXEC));
        ASSERT_GE(events.get(), 0);
        ASSERT_GE(::inotify_add_watch(events.get(), shared.download_folder().c_str(), IN_CREATE),
                  0);
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            alignas(inotify_event) char buffer[4096];
            pollfd wait{events.get(), POLLIN, 0};
            // Events still pending when the download has ended are handled.
            while (swaps == 0) {
                if (::poll(&wait, 1, 50) <= 0) {
                    if (stop) break;
                    continue;
                }
                const ssize_t n = ::read(events.get(), buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0 && std::string_view(event->name).starts_with(".tmp") &&
                        ::renameat2(AT_FDCWD, (shared.dir() / "results").c_str(), AT_FDCWD,
                                    (shared.dir() / "swap").c_str(), RENAME_EXCHANGE) == 0) {
                        ++swaps;
                        break;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        });
        auto run = testing::download(testing::client_for(service), shared.dir());
        stop = true;
        swapper.join();

        ASSERT_EQ(swaps.load(), 1);
        EXPECT_FALSE(fs::exists(shared.outside() / "folder/model_1_1.sf"));
        shared.expect_nothing_outside();
        if (run.result.has_value()) {
            // The folder holds the file, under one of its two names.
            const fs::path file = fs::is_symlink(shared.dir() / "results")
                                      ? shared.dir() / "swap/model_1_1.sf"
                                      : shared.dir() / "results/model_1_1.sf";
            EXPECT_TRUE(fs::is_regular_file(file) && fs::file_size(file) == slice.size());
        } else {
            EXPECT_EQ(format_client_error(run.result.error()),
                      "archive entry through a link: results/model_1_1.sf");
        }
    }
}

}  // namespace
}  // namespace vaskor::cli
