// A transfer cut at random points, resumed each time, must end with the
// source tree byte for byte and nothing written outside the target folder.

#include <gtest/gtest.h>

#include <random>

#include "fake_service.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"
#include "user_client.hpp"

namespace vaskor::cli {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::RawReply;
using testing::RawRequest;
using testing::TarEntry;

// Serves a tar of 40 random files spread over five folders through a fake service that cuts most
// of its answers, then calls download_run again and again until one call succeeds.
TEST(DownloadFault, RandomCutsResumeToTheSourceTree) {
    // The fixed seed makes the file contents and the cut points the same on every run.
    std::mt19937 random(20261213);
    std::vector<TarEntry> entries;
    std::map<std::string, std::string> source;
    for (int i = 0; i < 40; ++i) {
        std::string folder = "case/part" + std::to_string(i % 5);
        std::string path = folder + "/model_" + std::to_string(i) + ".bin";
        // Sizes range from 0 to 60000 bytes, so some files may be empty.
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, 60000)(random);
        std::string content(size, '\0');
        for (auto& ch : content) ch = static_cast<char>(random());
        entries.push_back({path, content, TarEntry::Type::File, ""});
        source[path] = content;
    }
    const std::string archive = testing::make_tar(entries);

    int attempts = 0;
    std::size_t cuts = 0;
    FakeService service(archive, [&](const RawRequest& request, const std::string& whole) {
        // The honest reply is built first and only then cut. A cut index drawn from 0 to size-1
        // always drops at least the last byte, and about seven answers in eight are cut.
        RawReply reply = FakeService::honest_reply()(request, whole);
        // Most answers are cut somewhere, headers included; a few go through.
        if (random() % 8 != 0) {
            reply.cut =
                std::uniform_int_distribution<std::size_t>(0, reply.bytes.size() - 1)(random);
            ++cuts;
        }
        return reply;
    });

    testing::TempFolder sandbox;
    const fs::path dir = sandbox.path() / "dir";
    fs::create_directories(dir);
    UserClient client(Credentials{"tok"});
    client.set_base_url(service.base());
    client.set_quiet(true);
    Result<void, ClientError> result = unexpected(ClientError(ClientError::Other{"not run"}));
    // 400 attempts cap the loop, so a download that never completes fails the test instead of
    // hanging it.
    while (!result.has_value() && attempts < 400) {
        ++attempts;
        result = download_run(client, *parse_run_id(testing::kRunIdText), dir,
                              ProgressHandle{"t", std::nullopt});
    }
    ASSERT_TRUE(result.has_value()) << format_client_error(result.error());
    // More than five cuts and more than three archive requests carrying a Range header show that
    // resumption was exercised, not a clean first attempt.
    EXPECT_GT(cuts, 5u);
    std::size_t resumed = 0;
    for (const auto& request : service.requests()) {
        if (request.target == service.archive_target() && request.headers.count("range")) ++resumed;
    }
    EXPECT_GT(resumed, 3u);

    auto tree = testing::snapshot_tree(dir);
    std::map<std::string, std::string> files;
    for (const auto& [path, content] : tree) {
        // The download's own .vaskor entries are skipped, and so are entries that snapshot_tree
        // marks "<dir>", so that only extracted files are compared with the source.
        if (path.starts_with(".vaskor")) continue;
        if (content != "<dir>") files[path] = content;
    }
    EXPECT_TRUE(files == source) << "extracted tree differs from the source";
    // The complete archive stays in the run folder byte for byte.
    EXPECT_EQ(testing::read_file(dir / ".vaskor" / testing::kRunIdText / testing::kSnapshotText),
              archive);
    std::vector<std::string> top;
    // Only "dir" at the sandbox's top level means nothing was created beside the target.
    for (const auto& e : fs::directory_iterator(sandbox.path())) top.push_back(e.path().filename());
    EXPECT_EQ(top, std::vector<std::string>{"dir"});
}

}  // namespace
}  // namespace vaskor::cli
