/*
 * Tests download_run end to end against a fake HTTP service, and receive_body on its own against
 * scripted bodies. Each DownloadRun test serves a tar through FakeService, sometimes with a
 * handler that shapes the archive answer, then runs download into a TempFolder. It checks the
 * archive left at .vaskor/<run id>/<snapshot>, its .part file, the extracted results and the
 * progress messages. The cases cover resuming with Range; answers whose Content-Range,
 * Content-Length or body disagree with the partial file; concurrent downloads, timeouts and
 * service errors; and console and log output. ReceiveBody tests feed BodyReader stubs into an
 * HttpResponse and read the Download messages from the channel.
 */
#include "user_client.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "download_ledger.hpp"
#include "download_run_helpers.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"

namespace vaskor::cli {
namespace {

namespace fs = std::filesystem;
using testing::client_for;
using testing::download;
using testing::FakeService;
using testing::http_answer;
using testing::kRunIdText;
using testing::kSnapshotText;
using testing::RawReply;
using testing::RawRequest;
using testing::run_id;
using testing::TarEntry;
using testing::TempFolder;

// The bytes vary with position, so a body written at the wrong offset shows up as different. With
// seed 1 the first three bytes are 1, 132 and 10 (1, 131+1, and 263 mod 253).
std::string pattern(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed) % 253);
    return out;
}

// Every name starts with model, the chid in run_document, so every entry passes the extractor's
// name rule. Only the two non-empty files add extracted bytes: 70000 plus the .fds text is the
// total the extraction checks expect. model/out gets no entry of its own.
const std::vector<TarEntry> kEntries = {
    {"model/", "", TarEntry::Type::Folder, ""},
    {"model/out/model.out", pattern(70000, 1), TarEntry::Type::File, ""},
    {"model/model.fds", "&HEAD CHID='model' /\n", TarEntry::Type::File, ""},
    {"model_empty.txt", "", TarEntry::Type::File, ""},
};

// Keeps the messages that hold alternative V, in their original order.
template <class V>
std::vector<V> only(const std::vector<DownloadProgress>& messages) {
    std::vector<V> out;
    for (const auto& m : messages) {
        if (const auto* v = std::get_if<V>(&m)) out.push_back(*v);
    }
    return out;
}

// The run's folder inside the download folder. The archive is kept there under the snapshot's
// name, with .part appended while it transfers.
fs::path run_folder(const fs::path& dir) {
    return dir / ".vaskor" / kRunIdText;
}
fs::path archive_path(const fs::path& dir) {
    return run_folder(dir) / kSnapshotText;
}

// Extraction was reported, ending with every entry of kEntries extracted.
void expect_whole_extraction(const std::vector<DownloadProgress>& messages,
                             const std::string& archive) {
    auto extractions = only<Extraction>(messages);
    ASSERT_FALSE(extractions.empty());
    EXPECT_EQ(extractions.back().current_bytes, 70000u + kEntries[2].content.size());
    EXPECT_EQ(extractions.back().total_bytes, archive.size());
}

bool requested(const FakeService& service, const std::string& target) {
    for (const auto& r : service.requests()) {
        if (r.target == target) return true;
    }
    return false;
}

// The only thing on disk at the start is a result an earlier download wrote. The run must transfer
// once without a range, extract over that file and keep the finished archive.
TEST(DownloadRun, TransfersExtractsAndReports) {
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive);
    TempFolder dir;
    // A file that an earlier download wrote (and nobody changed since) is
    // replaced.
    testing::write_file(dir.path() / "model/out/model.out", "stale copy");
    {
        // Recording the file's current stat in the ledger marks it as written by a download and
        // unchanged since, so the extraction may replace it. The block ends the folders' and
        // ledger's lifetime before download runs.
        auto folders = open_download_folders(dir.path(), kRunIdText);
        ASSERT_TRUE(folders.has_value()) << folders.error().text;
        auto ledger = DownloadLedger::open(folders->download);
        ASSERT_TRUE(ledger.has_value()) << ledger.error().text;
        struct stat written {};
        ASSERT_EQ(::stat((dir.path() / "model/out/model.out").c_str(), &written), 0);
        ASSERT_TRUE(ledger->record("model/out/model.out", written).has_value());
    }
    auto run = download(client_for(service), dir.path());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());

    // The finished archive is kept under its snapshot name, and its .part file no longer exists.
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
    EXPECT_FALSE(fs::exists(archive_path(dir.path()).string() + ".part"));
    EXPECT_EQ(testing::read_file(dir.path() / "model/out/model.out"), kEntries[1].content);
    EXPECT_EQ(testing::read_file(dir.path() / "model/model.fds"), kEntries[2].content);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "model_empty.txt"));
    // Temporary files the extraction makes in .vaskor start with .tmp, and none may remain.
    for (const auto& entry : fs::directory_iterator(dir.path() / ".vaskor")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
    }

    auto downloads = only<Download>(run.messages);
    ASSERT_FALSE(downloads.empty());
    // Both kinds of message carry the same transaction id, tx-1.
    EXPECT_EQ(downloads.front().transaction_id, "tx-1");
    EXPECT_EQ(downloads.front().total_bytes, archive.size());
    auto extractions = only<Extraction>(run.messages);
    ASSERT_FALSE(extractions.empty());
    EXPECT_EQ(extractions.back().current_bytes, 70000u + kEntries[2].content.size());
    EXPECT_EQ(extractions.back().total_bytes, archive.size());
    EXPECT_EQ(extractions.back().transaction_id, "tx-1");
    // Download messages come before the first Extraction.
    EXPECT_TRUE(std::holds_alternative<Download>(run.messages.front()));

    // There is exactly one archive request. With no partial file it carries no Range header, and
    // the credentials' token goes in as a bearer token.
    auto archive_requests = 0;
    for (const auto& r : service.requests()) {
        if (r.target == service.archive_target()) {
            ++archive_requests;
            EXPECT_EQ(r.headers.count("range"), 0u);
            EXPECT_EQ(r.headers.at("authorization"), "Bearer tok");
        }
    }
    EXPECT_EQ(archive_requests, 1);
}

// With no snapshot, the download stops after creating .vaskor and the run's folder, before any
// transfer and before any message.
TEST(DownloadRun, RunWithoutSnapshotsLeavesOnlyTheRunFolder) {
    FakeService service("");
    service.set_snapshot_document(R"({"data":null})");
    TempFolder dir;
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(format_client_error(run.result.error()), "no available snapshots");
    EXPECT_NE(run.result.error().get_if<ClientError::Other>(), nullptr);
    EXPECT_EQ(testing::snapshot_tree(dir.path()),
              (std::map<std::string, std::string>{
                  {".vaskor", "<dir>"}, {".vaskor/" + std::string(kRunIdText), "<dir>"}}));
    EXPECT_TRUE(run.messages.empty());
}

// A complete archive already at its final path is extracted as it is, with no archive request and
// so no Download message.
TEST(DownloadRun, ExistingArchiveIsExtractedWithoutTransfer) {
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive);
    TempFolder dir;
    testing::write_file(archive_path(dir.path()), archive);
    auto run = download(client_for(service), dir.path());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    EXPECT_FALSE(requested(service, service.archive_target()));
    EXPECT_TRUE(only<Download>(run.messages).empty());
    expect_whole_extraction(run.messages, archive);
    EXPECT_EQ(testing::read_file(dir.path() / "model/out/model.out"), kEntries[1].content);
}

// The 1000-byte partial file is resumed from its end; the loop keeps the result for the last
// archive request. The first Download message already counts the 1000 bytes held.
TEST(DownloadRun, PartialFileIsResumedWithRange) {
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive);
    TempFolder dir;
    testing::write_file(archive_path(dir.path()).string() + ".part", archive.substr(0, 1000));
    auto run = download(client_for(service), dir.path());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    bool ranged = false;
    for (const auto& r : service.requests()) {
        if (r.target == service.archive_target()) ranged = r.headers.at("range") == "bytes=1000-";
    }
    EXPECT_TRUE(ranged);
    auto downloads = only<Download>(run.messages);
    ASSERT_FALSE(downloads.empty());
    EXPECT_GE(downloads.front().current_bytes, 1000u);
    EXPECT_EQ(downloads.front().total_bytes, archive.size());
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
}

// The handler ignores the Range and sends the whole archive with 200, so the 1000 filler bytes
// have to be dropped rather than kept in front of it.
TEST(DownloadRun, WholeAnswerToARangeRestartsThePartialFile) {
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive, [](const RawRequest&, const std::string& whole) {
        return RawReply{
            http_answer("200 OK", {{"Content-Length", std::to_string(whole.size())}}, whole),
            std::nullopt};
    });
    TempFolder dir;
    testing::write_file(archive_path(dir.path()).string() + ".part", std::string(1000, 'g'));
    auto run = download(client_for(service), dir.path());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
    auto downloads = only<Download>(run.messages);
    ASSERT_FALSE(downloads.empty());
    EXPECT_EQ(downloads.front().total_bytes, archive.size());
}

// How the fake answers a resume: the Content-Range it sends, and whether the body starts at byte
// 1000 or is the whole archive.
struct ServedRangeCase {
    const char* name;
    // Content-Range of the answer to "bytes=1000-", with {last} and {length}
    // standing for the archive's last byte and length; empty: none sent.
    std::string content_range;
    bool sends_rest;  // the body is the rest from 1000, else the whole archive
};

class ServedRangeTest : public ::testing::TestWithParam<ServedRangeCase> {};

// The partial file holds the archive's first 1000 bytes plus a 12-byte tail, yet every answer
// starts at 1000 or at 0. The client must write where the answer says and drop the tail.
TEST_P(ServedRangeTest, ResumedArchiveEndsWhole) {
    const auto& c = GetParam();
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive, [&](const RawRequest& request, const std::string& whole) {
        // A request without a range is answered with the whole archive.
        if (request.headers.count("range") == 0) return FakeService::honest_reply()(request, whole);
        std::string range = c.content_range;
        // Each token is replaced once: for a 12000-byte archive, {last} becomes 11999 and {length}
        // becomes 12000.
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"{last}", std::to_string(whole.size() - 1)},
              {"{length}", std::to_string(whole.size())}}) {
            if (auto at = range.find(key); at != std::string::npos)
                range.replace(at, key.size(), value);
        }
        const std::string body = c.sends_rest ? whole.substr(1000) : whole;
        std::vector<std::pair<std::string, std::string>> headers{
            {"Content-Length", std::to_string(body.size())}};
        if (!range.empty()) headers.emplace_back("Content-Range", range);
        // A body that starts at 1000 is answered with 206, and the whole archive with 200.
        return RawReply{http_answer(c.sends_rest ? "206 Partial Content" : "200 OK", headers, body),
                        std::nullopt};
    });
    TempFolder dir;
    testing::write_file(archive_path(dir.path()).string() + ".part",
                        archive.substr(0, 1000) + "tail to drop");
    auto run = download(client_for(service), dir.path());
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
    EXPECT_EQ(testing::read_file(dir.path() / "model/out/model.out"), kEntries[1].content);
}

// bytes and unbound continue the partial file at 1000, with or without a known length.
// unsatisfied, malformed (last byte below first) and none send the whole archive under 200, which
// restarts the partial file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServedRangeTest,
    ::testing::Values(ServedRangeCase{"bytes", "bytes 1000-{last}/{length}", true},
                      ServedRangeCase{"unbound", "bytes 1000-{last}/*", true},
                      ServedRangeCase{"unsatisfied", "bytes */{length}", false},
                      ServedRangeCase{"malformed", "bytes 1000-999/{length}", false},
                      ServedRangeCase{"none", "", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A 206 answer that starts at the wrong byte. When whole_answer_honest is false, the retry without
// a range gets the same misplaced answer.
struct MisplacedStartCase {
    const char* name;
    std::size_t start;         // first byte of the 206 answers; the partial file holds 1000
    bool whole_answer_honest;  // a request without a range gets the whole archive
    std::string error;         // empty: the download succeeds
};

class MisplacedStartTest : public ::testing::TestWithParam<MisplacedStartCase> {};

// A resumed answer that does not start where the partial file ends would
// leave a gap or keep bytes of another archive: it is dropped and the whole
// archive is asked for without a range.
TEST_P(MisplacedStartTest, PartialAnswerElsewhereIsDropped) {
    const auto& c = GetParam();
    const std::string archive = testing::make_tar(kEntries);
    // The handler answers every ranged request, and an unranged one too unless whole_answer_honest
    // is set, with the bytes from c.start onward.
    FakeService service(archive, [&](const RawRequest& request, const std::string& whole) {
        if (request.headers.count("range") == 0 && c.whole_answer_honest) {
            return FakeService::honest_reply()(request, whole);
        }
        const std::string body = whole.substr(c.start);
        return RawReply{http_answer("206 Partial Content",
                                    {{"Content-Length", std::to_string(body.size())},
                                     {"Content-Range", "bytes " + std::to_string(c.start) + "-" +
                                                           std::to_string(whole.size() - 1) + "/" +
                                                           std::to_string(whole.size())}},
                                    body),
                        std::nullopt};
    });
    TempFolder dir;
    const fs::path part = archive_path(dir.path()).string() + ".part";
    testing::write_file(part, std::string(1000, 'g'));
    auto run = download(client_for(service), dir.path());

    std::vector<std::string> ranges;
    for (const auto& r : service.requests()) {
        if (r.target == service.archive_target()) {
            ranges.push_back(r.headers.count("range") ? r.headers.at("range") : "none");
        }
    }
    // There are exactly two archive requests: the resume, then, once its answer is dropped, one
    // for the whole archive.
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=1000-", "none"}));
    if (c.error.empty()) {
        ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
        EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
        EXPECT_EQ(testing::read_file(dir.path() / "model/out/model.out"), kEntries[1].content);
        auto downloads = only<Download>(run.messages);
        ASSERT_FALSE(downloads.empty());
        // The 1000 filler bytes are not counted as held data, so progress never runs past the
        // archive's size.
        EXPECT_LE(downloads.front().current_bytes, archive.size());
    } else {
        ASSERT_FALSE(run.result.has_value());
        EXPECT_NE(run.result.error().get_if<ClientError::Other>(), nullptr);
        EXPECT_EQ(format_client_error(run.result.error()), c.error);
        // When even the unranged answer starts at 500, the download fails, no archive appears, and
        // the partial file is emptied to 0 bytes instead of keeping the filler.
        EXPECT_FALSE(fs::exists(archive_path(dir.path())));
        EXPECT_EQ(fs::file_size(part), 0u);
    }
}

// 500 lies inside the 1000 bytes held and 1500 lies beyond them; writing either answer would
// corrupt the archive.
INSTANTIATE_TEST_SUITE_P(Cases, MisplacedStartTest,
                         ::testing::Values(MisplacedStartCase{"before_the_end", 500, true, ""},
                                           MisplacedStartCase{"past_the_end", 1500, true, ""},
                                           MisplacedStartCase{
                                               "whole_answer_elsewhere_too", 500, false,
                                               "answer starts at byte 500 of the archive, not at "
                                               "byte 0"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Two downloads of the same run into one folder at once: the first holds the
// partial file for its whole transfer, the second fails at once with a plain
// text and never writes into it.
TEST(DownloadRun, SecondDownloadOfTheSameRunFailsWhileTheFirstTransfers) {
    // The first download's handler signals when its archive request arrives and then waits to be
    // released, which holds that transfer open while the second download runs.
    const std::string archive = testing::make_tar(kEntries);
    std::promise<void> transferring;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FakeService first_service(archive, [&](const RawRequest& request, const std::string& whole) {
        transferring.set_value();
        released.wait();
        return FakeService::honest_reply()(request, whole);
    });
    FakeService second_service(archive);
    TempFolder dir;

    auto first = std::async(std::launch::async,
                            [&] { return download(client_for(first_service), dir.path()); });
    // The 20-second bound makes a handler that is never reached fail the test instead of hanging
    // it. The second download starts only once the first is inside its transfer.
    const bool entered =
        transferring.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const auto second =
        entered ? std::optional(download(client_for(second_service), dir.path())) : std::nullopt;
    // Released before first.get(), so the first download finishes whether or not entered is true.
    release.set_value();
    const auto first_run = first.get();

    ASSERT_TRUE(entered);
    // second is dereferenced only after entered is asserted, when it holds a value.
    ASSERT_FALSE(second->result.has_value());
    EXPECT_NE(second->result.error().get_if<ClientError::Other>(), nullptr);
    EXPECT_EQ(format_client_error(second->result.error()),
              "this run is already being downloaded into this folder");
    EXPECT_TRUE(second->messages.empty());
    // The second download fails before any transfer: it sends no archive request and reports no
    // message.
    EXPECT_FALSE(requested(second_service, second_service.archive_target()));

    ASSERT_TRUE(first_run.result.has_value()) << format_client_error(first_run.result.error());
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
    EXPECT_FALSE(fs::exists(archive_path(dir.path()).string() + ".part"));
    EXPECT_EQ(testing::read_file(dir.path() / "model/out/model.out"), kEntries[1].content);
    EXPECT_EQ(testing::read_file(dir.path() / "model/model.fds"), kEntries[2].content);
}

// A partial file that reaches or passes the archive's end, and the 416 answer its resume gets.
struct RefusedRangeCase {
    const char* name;
    std::size_t held_past_end;  // bytes the partial file holds beyond the whole archive
    // Content-Range of the 416 answer to a range from the archive's end or
    // later, with {length}, {last} and {longer} standing for the archive's
    // length, its last byte and its length + 1; empty: none sent.
    std::string content_range;
    bool taken_as_whole;  // the partial file becomes the archive at once
};

class RefusedRangeTest : public ::testing::TestWithParam<RefusedRangeCase> {};

// The service keeps refusing any range that starts at or past the archive's
// end, as a real one would, so a partial file that is resumed again and again
// never completes.
TEST_P(RefusedRangeTest, RefusedResumeEndsWithTheArchive) {
    const auto& c = GetParam();
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive, [&](const RawRequest& request, const std::string& whole) {
        // Requests with no range, or with a start before the end, get the honest answer; substr(6)
        // skips "bytes=" to read the start.
        auto range = request.headers.find("range");
        if (range == request.headers.end() || std::stoull(range->second.substr(6)) < whole.size())
            return FakeService::honest_reply()(request, whole);
        std::string content_range = c.content_range;
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"{length}", std::to_string(whole.size())},
              {"{last}", std::to_string(whole.size() - 1)},
              {"{longer}", std::to_string(whole.size() + 1)}}) {
            if (auto at = content_range.find(key); at != std::string::npos)
                content_range.replace(at, key.size(), value);
        }
        std::vector<std::pair<std::string, std::string>> headers{{"Content-Length", "0"}};
        if (!content_range.empty()) headers.emplace_back("Content-Range", content_range);
        return RawReply{http_answer("416 Range Not Satisfiable", headers, ""), std::nullopt};
    });
    TempFolder dir;
    const fs::path part = archive_path(dir.path()).string() + ".part";
    // The partial file is the whole archive plus held_past_end extra bytes, so the resume asks
    // from its length or beyond.
    testing::write_file(part, archive + std::string(c.held_past_end, 'x'));

    auto first = download(client_for(service), dir.path());
    // A 416 whose Content-Range gives the partial file's own length shows the file is already
    // whole, so it becomes the archive after that single ranged request.
    if (c.taken_as_whole) {
        ASSERT_TRUE(first.result.has_value()) << format_client_error(first.result.error());
        expect_whole_extraction(first.messages, archive);
        std::vector<std::string> ranges;
        for (const auto& r : service.requests()) {
            // at() is used here because every archive request in this case carries a range.
            if (r.target == service.archive_target()) ranges.push_back(r.headers.at("range"));
        }
        EXPECT_EQ(ranges,
                  std::vector<std::string>{"bytes=" + std::to_string(archive.size()) + "-"});
    } else {
        // Any other 416 fails the first download with a text that names the status, and removes
        // the partial file. The next download then starts without a range and completes.
        ASSERT_FALSE(first.result.has_value());
        EXPECT_NE(first.result.error().get_if<ClientError::Other>(), nullptr);
        EXPECT_NE(format_client_error(first.result.error()).find("416"), std::string::npos)
            << format_client_error(first.result.error());
        EXPECT_FALSE(fs::exists(archive_path(dir.path())));
        EXPECT_FALSE(fs::exists(part));

        auto second = download(client_for(service), dir.path());
        ASSERT_TRUE(second.result.has_value()) << format_client_error(second.result.error());
        const auto requests = service.requests();
        const auto last = std::find_if(requests.rbegin(), requests.rend(), [&](const auto& r) {
            return r.target == service.archive_target();
        });
        ASSERT_NE(last, requests.rend());
        EXPECT_EQ(last->headers.count("range"), 0u);
    }
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(testing::read_file(dir.path() / "model/out/model.out"), kEntries[1].content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRangeTest,
    ::testing::Values(RefusedRangeCase{"length_of_the_part", 0, "bytes */{length}", true},
                      RefusedRangeCase{"length_with_blanks", 0, "bytes *\t/ {length} ", true},
                      RefusedRangeCase{"no_content_range", 0, "", false},
                      RefusedRangeCase{"longer_than_the_part", 0, "bytes */{longer}", false},
                      RefusedRangeCase{"part_past_the_end", 5, "bytes */{length}", false},
                      RefusedRangeCase{"unreadable", 0, "bytes */*", false},
                      RefusedRangeCase{"not_the_refusal_form", 0, "bytes 0-{last}/{length}",
                                       false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An answer that states no length could run on for ever (it once filled a
// partial file with gigabytes of zeros): it is refused before its body is
// read, and a partial file it would have restarted goes. One that continues
// the partial file where it ends leaves it to be resumed.
struct NoLengthCase {
    const char* name;
    std::string status_line;
    std::vector<std::pair<std::string, std::string>> headers;
    // Whether the 5000-byte partial file must survive the refusal.
    bool part_kept;
};

class NoLengthTest : public ::testing::TestWithParam<NoLengthCase> {};

TEST_P(NoLengthTest, AnswerWithoutALengthIsRefused) {
    const auto& c = GetParam();
    const std::string archive = testing::make_tar(kEntries);
    // Every archive answer is 3 MiB of zeros, and c.headers holds no Content-Length.
    FakeService service(archive, [&](const RawRequest&, const std::string&) {
        // Zeros read as an empty tar archive: taken whole, they would pass.
        return RawReply{http_answer(c.status_line, c.headers, std::string(3 << 20, '\0')),
                        std::nullopt};
    });
    TempFolder dir;
    const fs::path part = archive_path(dir.path()).string() + ".part";
    testing::write_file(part, std::string(5000, '\0'));
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(format_client_error(run.result.error()),
              "the service's answer does not state the snapshot's length");
    EXPECT_TRUE(only<Download>(run.messages).empty());
    EXPECT_FALSE(fs::exists(archive_path(dir.path())));
    EXPECT_EQ(fs::exists(part), c.part_kept);
    if (c.part_kept) {
        EXPECT_EQ(fs::file_size(part), 5000u);
    }
}

// The 206 continues the partial file at byte 5000, and 5000 + 3145728 - 1 = 3150727 is its last
// byte, so the part stays to be resumed. The 200 would restart the file, so the part is removed.
INSTANTIATE_TEST_SUITE_P(Cases, NoLengthTest,
                         ::testing::Values(NoLengthCase{"whole", "200 OK", {}, false},
                                           NoLengthCase{"unbound_range",
                                                        "206 Partial Content",
                                                        {{"Content-Range", "bytes 5000-3150727/*"}},
                                                        true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A body that runs past the length its answer announced is not the archive:
// the download fails at once and the partial file it filled goes.
TEST(DownloadRun, BodyLongerThanAnnouncedIsRefusedAndItsPartDropped) {
    // The Content-Range claims the whole archive, but the body carries 1 MiB of zeros after it.
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive, [](const RawRequest&, const std::string& whole) {
        const std::string length = std::to_string(whole.size());
        // No Content-Length: the end of the connection would end the body.
        return RawReply{
            http_answer(
                "206 Partial Content",
                {{"Content-Range", "bytes 0-" + std::to_string(whole.size() - 1) + "/" + length}},
                whole + std::string(1 << 20, '\0')),
            std::nullopt};
    });
    TempFolder dir;
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(format_client_error(run.result.error()), "the snapshot's answer is longer than the " +
                                                           std::to_string(archive.size()) +
                                                           " bytes it announced");
    // Neither the archive, nor its partial file, nor any extracted result remains.
    EXPECT_FALSE(fs::exists(archive_path(dir.path())));
    EXPECT_FALSE(fs::exists(archive_path(dir.path()).string() + ".part"));
    EXPECT_FALSE(fs::exists(dir.path() / "model"));
}

// An archive larger than the disk's free space fails before its body is read.
TEST(DownloadRun, LengthBeyondTheFreeSpaceFailsBeforeTheTransfer) {
    // The announced length is 2^62 bytes, far past the test disk's free space, so the 70000-byte
    // body is never read.
    FakeService service("x", [](const RawRequest&, const std::string&) {
        return RawReply{http_answer("200 OK", {{"Content-Length", "4611686018427387904"}},
                                    std::string(70000, 'z')),
                        std::nullopt};
    });
    TempFolder dir;
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    const std::string text = format_client_error(run.result.error());
    EXPECT_TRUE(text.starts_with(
        "not enough free space for the snapshot: 4611686018427387904 bytes needed, "))
        << text;
    EXPECT_TRUE(only<Download>(run.messages).empty());
    // The partial file is created but stays empty, so the free space check comes after it is
    // opened and before any body byte.
    EXPECT_EQ(fs::file_size(archive_path(dir.path()).string() + ".part"), 0u);
}

// A service that answers the run lookup's request and then falls silent
// ends the download with the agent's timeout instead of holding it.
TEST(DownloadRun, SilentServiceEndsTheDownloadWithATimeout) {
    // The server holds every connection for 20 s without sending a byte.
    testing::RawHttpServer silent([](const RawRequest&) {
        RawReply reply{"", std::nullopt};
        reply.hold = std::chrono::seconds(20);
        return reply;
    });
    // The agent's Limits start with 5 seconds, well below the 20-second hold; finishing under 15 s
    // shows that this limit, not the hold, ended the download.
    UserClient client(Credentials{"tok"},
                      HttpAgent(HttpAgent::Limits{std::chrono::seconds(5), 1, 1}));
    client.set_base_url(silent.base() + "/v5");
    client.set_quiet(true);
    TempFolder dir;
    const auto began = std::chrono::steady_clock::now();
    auto run = download(client, dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_TRUE(format_client_error(run.result.error()).starts_with("timeout: "))
        << format_client_error(run.result.error());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
}

// 5000 empty entries are reported by a few Extraction messages, the last
// one at the end; one message per entry froze the pages.
TEST(DownloadRun, ManyEntriesAreReportedAtTheDownloadCadence) {
    // 5000 empty files and then one of 4 bytes, so the final total is 4 and none of the earlier
    // entries adds to it.
    std::vector<TarEntry> entries;
    for (int i = 0; i < 5000; ++i) {
        entries.push_back({"model_" + std::to_string(i) + ".txt", "", TarEntry::Type::File, ""});
    }
    entries.push_back({"model_last.txt", "last", TarEntry::Type::File, ""});
    const std::string archive = testing::make_tar(entries);
    FakeService service(archive);
    TempFolder dir;
    const auto began = std::chrono::steady_clock::now();
    auto run = download(client_for(service), dir.path());
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(run.result.has_value()) << format_client_error(run.result.error());
    auto extractions = only<Extraction>(run.messages);
    ASSERT_FALSE(extractions.empty());
    EXPECT_EQ(extractions.back().current_bytes, 4u);
    EXPECT_EQ(extractions.back().total_bytes, archive.size());
    // The first entry, one message a quarter of a second, and the last one.
    EXPECT_LE(extractions.size(),
              2 + static_cast<std::size_t>(took / std::chrono::milliseconds(250)));
}

TEST(DownloadRun, BadContentLengthFails) {
    // A raw header block whose Content-Length is not a number; the parse error's text reaches the
    // caller unchanged.
    FakeService service("x", [](const RawRequest&, const std::string&) {
        return RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 12a\r\nConnection: close\r\n\r\n",
                        std::nullopt};
    });
    TempFolder dir;
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(format_client_error(run.result.error()), "invalid digit found in string");
}

TEST(DownloadRun, CutTransferKeepsThePartAndTheNextRunResumes) {
    const std::string archive = testing::make_tar(kEntries);
    bool cut = true;
    // Only the first archive answer is cut, 30000 bytes before the end of its raw bytes, headers
    // included; every later answer is whole.
    FakeService service(archive, [&](const RawRequest& request, const std::string& whole) {
        RawReply reply = FakeService::honest_reply()(request, whole);
        if (cut) reply.cut = reply.bytes.size() - 30000;
        cut = false;
        return reply;
    });
    TempFolder dir;
    auto first = download(client_for(service), dir.path());
    ASSERT_FALSE(first.result.has_value());
    EXPECT_NE(first.result.error().get_if<ClientError::Other>(), nullptr);
    EXPECT_TRUE(format_client_error(first.result.error())
                    .starts_with("the connection to Vaskor was cut before the transfer was "
                                 "complete (io: "))
        << format_client_error(first.result.error());
    // The bytes that arrived stay in the .part file, more than none and less than the whole
    // archive, for the next run to resume.
    const auto kept = fs::file_size(archive_path(dir.path()).string() + ".part");
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, archive.size());

    auto second = download(client_for(service), dir.path());
    ASSERT_TRUE(second.result.has_value()) << format_client_error(second.result.error());
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
}

TEST(DownloadRun, BodyEndingShortOfItsRangeIsNotTakenForTheArchive) {
    const std::string archive = testing::make_tar(kEntries);
    bool short_body = true;
    // The first answer claims the whole archive as a 206 but sends only 20000 bytes and closes;
    // later answers are honest.
    FakeService service(archive, [&](const RawRequest& request, const std::string& whole) {
        if (!short_body) return FakeService::honest_reply()(request, whole);
        short_body = false;
        // No Content-Length: the end of the connection ends the body.
        return RawReply{
            http_answer("206 Partial Content",
                        {{"Content-Range", "bytes 0-" + std::to_string(whole.size() - 1) + "/" +
                                               std::to_string(whole.size())}},
                        whole.substr(0, 20000)),
            std::nullopt};
    });
    TempFolder dir;
    auto first = download(client_for(service), dir.path());
    ASSERT_FALSE(first.result.has_value());
    EXPECT_EQ(format_client_error(first.result.error()),
              "unexpected end of body: 20000 of " + std::to_string(archive.size()) + " bytes");
    EXPECT_FALSE(fs::exists(archive_path(dir.path())));
    // The 20000 bytes received stay in the partial file, and the second download resumes from
    // them.
    EXPECT_EQ(fs::file_size(archive_path(dir.path()).string() + ".part"), 20000u);

    auto second = download(client_for(service), dir.path());
    ASSERT_TRUE(second.result.has_value()) << format_client_error(second.result.error());
    EXPECT_EQ(testing::read_file(archive_path(dir.path())), archive);
}

TEST(DownloadRun, ServiceErrorsEndTheDownloadWithTheirText) {
    FakeService service("x", [](const RawRequest&, const std::string&) {
        // The status goes in as a JSON string, giving "status":"410"; the service's code must then
        // appear in the error text.
        const std::string doc = testing::error_document("\"410\"", "RunArchived");
        return RawReply{
            http_answer("410 Gone", {{"Content-Length", std::to_string(doc.size())}}, doc),
            std::nullopt};
    });
    TempFolder dir;
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_NE(run.result.error().get_if<ClientError::Other>(), nullptr);
    EXPECT_NE(format_client_error(run.result.error()).find(R"(code: "RunArchived")"),
              std::string::npos);
}

TEST(DownloadRun, UnknownRunFailsWithTheLookupError) {
    // The run id differs from kRunIdText, the id the fake's documents use. The lookup fails with a
    // Service error, and since .vaskor is never created, the lookup comes before any folder is
    // made.
    FakeService service("x");
    UserClient client(Credentials{"tok"});
    client.set_base_url(service.base());
    TempFolder dir;
    auto [sender, receiver] = make_channel<DownloadProgress>();
    auto result = download_run(client, *parse_run_id("vkr-00000000000000ff"), dir.path(),
                               ProgressHandle{"t", std::move(sender)});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().get_if<ClientError::Service>(), nullptr);
    EXPECT_FALSE(fs::exists(dir.path() / ".vaskor"));
}

TEST(DownloadRun, ArchiveThatIsNotTarIsUntar) {
    // 5000 bytes of 'n' are not a tar archive, so the failure is of the Untar kind.
    FakeService service(std::string(5000, 'n'));
    TempFolder dir;
    auto run = download(client_for(service), dir.path());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_NE(run.result.error().get_if<ClientError::Untar>(), nullptr)
        << format_client_error(run.result.error());
}

// A 1000-byte partial file makes the run resume, so the console shows the size held and the
// Content-Range that was parsed.
TEST(DownloadRun, WritesConsoleLinesAndLogRecords) {
    const std::vector<TarEntry> entries = {
        {"model_a.txt", std::string(3000, 'a'), TarEntry::Type::File, ""}};
    const std::string archive = testing::make_tar(entries);
    FakeService service(archive);
    TempFolder dir;
    const fs::path part = archive_path(dir.path()).string() + ".part";
    testing::write_file(part, archive.substr(0, 1000));

    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    // spdlog refuses to register two loggers under one name, so any earlier one is dropped first.
    // The ring buffer keeps the last 16 records, each formatted as level and message.
    spdlog::drop("vaskor_cli::user_client");
    auto logger = std::make_shared<spdlog::logger>("vaskor_cli::user_client", sink);
    logger->set_level(spdlog::level::info);
    logger->set_pattern("%l %v");
    spdlog::register_logger(logger);
    UserClient client(Credentials{"tok"});
    client.set_base_url(service.base());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A ProgressHandle with no sender puts the progress on stdout and stderr, which are captured
    // here.
    auto result = download_run(client, run_id(), dir.path(), ProgressHandle{"t", std::nullopt});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    spdlog::drop("vaskor_cli::user_client");
    ASSERT_TRUE(result.has_value()) << format_client_error(result.error());

    EXPECT_EQ(out, "Downloading to " + part.string() + " ...\n");
    const std::string total = std::to_string(archive.size());
    const std::string range =
        "content_range: Some(Bytes(ContentRangeBytes { first_byte: 1000, last_byte: " +
        std::to_string(archive.size() - 1) + ", complete_length: " + total + " }))\n";
    // The extraction line gives the 3000 extracted bytes as a share of the whole archive, to two
    // decimals.
    const std::string extracted =
        fmt::format("Extracted {:.2f}% (3000 / {}) \n",
                    3000.0 / static_cast<double>(archive.size()) * 100.0, archive.size());
    // The pieces must appear in this order: each search starts after the previous match, so a
    // piece out of place fails.
    std::vector<std::string> expected_in_order = {"file of size 1000 exists\n",
                                                  range,
                                                  "Downloaded ",
                                                  "% (",
                                                  " MiB\n",
                                                  "\nDownloaded 0 MiB over ",
                                                  "Extracting...\n",
                                                  extracted};
    std::size_t at = 0;
    for (const auto& piece : expected_in_order) {
        auto found = err.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing " << piece << " in:\n" << err;
        at = found + piece.size();
    }
    // At the end the download line shows 100.00% and both sizes in MiB (bytes / 1048576), to two
    // decimals.
    EXPECT_NE(err.find(fmt::format("Downloaded 100.00% ({:.2f} / {:.2f}) MiB\n",
                                   static_cast<double>(archive.size()) / 1048576.0,
                                   static_cast<double>(archive.size()) / 1048576.0)),
              std::string::npos)
        << err;
    // Exactly these four info records reach the logger, in this order.
    EXPECT_EQ(sink->last_formatted(),
              (std::vector<std::string>{
                  "info run retrieved\n",
                  "info directory created at: " + run_folder(dir.path()).string() + "\n",
                  std::string("info latest snapshot: ") + kSnapshotText + "\n",
                  "info Request succeeded\n"}));
}

// Progress lines with a percentage are left out, while the extraction start and the download
// summary still reach stderr.
TEST(DownloadRun, QuietWritesNoProgressLines) {
    const std::string archive = testing::make_tar(kEntries);
    FakeService service(archive);
    TempFolder dir;
    ::testing::internal::CaptureStderr();
    auto result =
        download_run(client_for(service), run_id(), dir.path(), ProgressHandle{"t", std::nullopt});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(err.find("%"), std::string::npos) << err;
    EXPECT_NE(err.find("Extracting...\n"), std::string::npos);
    EXPECT_NE(err.find(" MiB over "), std::string::npos);
}

// A body that arrives in fixed pieces, one per read.
class PiecesBody : public BodyReader {
  public:
    // Returns `pieces` copies of piece and then 0 for the end of the body. Each read copies the
    // whole piece, so the buffer must hold at least its size.
    PiecesBody(std::size_t pieces, std::string piece) : left_(pieces), piece_(std::move(piece)) {}
    Result<std::size_t, HttpError> read(std::span<char> buffer) override {
        if (left_ == 0) return std::size_t{0};
        --left_;
        std::copy(piece_.begin(), piece_.end(), buffer.begin());
        return piece_.size();
    }

  private:
    std::size_t left_;
    std::string piece_;
};

class PartFile {
  public:
    // Writes the content and then opens the file read-write; receive_body gets the descriptor, and
    // content() reads the file back by path.
    explicit PartFile(const std::string& content) {
        testing::write_file(folder_.path() / "f.part", content);
        fd_ = ::open((folder_.path() / "f.part").c_str(), O_RDWR);
    }
    // The destructor body closes the descriptor before the TempFolder member removes the folder.
    ~PartFile() { ::close(fd_); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    int fd() const { return fd_; }
    std::string content() const { return testing::read_file(folder_.path() / "f.part"); }

  private:
    TempFolder folder_;
    int fd_;
};

// Reads until recv returns nothing, and the tests drop their ProgressHandle in an inner scope
// before calling this. std::get takes every message to be a Download.
std::vector<Download> received_messages(Receiver<DownloadProgress>& receiver) {
    std::vector<Download> out;
    while (auto m = receiver.recv()) out.push_back(std::get<Download>(*m));
    return out;
}

// Messages go out at the first read and at the end of the body, whatever the
// number of reads between (one every 400th read left the last 199 reads of
// this body unreported).
TEST(ReceiveBody, DownloadMessagesAtTheFirstReadAndAtTheEnd) {
    // 1000 reads of 10 bytes each: the first message comes at 10 bytes and the last at the full
    // 10000.
    PartFile part("");
    HttpResponse response(200, "u", {{"Content-Length", "10000"}},
                          std::make_unique<PiecesBody>(1000, std::string(10, 'b')));
    auto [sender, receiver] = make_channel<DownloadProgress>();
    const auto began = std::chrono::steady_clock::now();
    {
        ProgressHandle handle{"t", std::move(sender)};
        ASSERT_TRUE(receive_body(response, part.fd(), handle, true).has_value());
    }
    const auto took = std::chrono::steady_clock::now() - began;
    auto messages = received_messages(receiver);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front().current_bytes, 10u);
    EXPECT_EQ(messages.back().current_bytes, 10000u);
    // Otherwise only a quarter of a second apart (this body is far below 1 MiB).
    EXPECT_LE(messages.size(), 2 + static_cast<std::size_t>(took / std::chrono::milliseconds(250)));
    EXPECT_EQ(part.content(), std::string(10000, 'b'));
}

// Pieces of 256 KiB: a message after the first, then after every 1 MiB.
TEST(ReceiveBody, DownloadMessagesAfterEveryMebibyte) {
    PartFile part("");
    constexpr std::size_t kPiece = 262144;
    HttpResponse response(200, "u", {{"Content-Length", std::to_string(kPiece * 10)}},
                          std::make_unique<PiecesBody>(10, std::string(kPiece, 'm')));
    auto [sender, receiver] = make_channel<DownloadProgress>();
    {
        ProgressHandle handle{"t", std::move(sender)};
        ASSERT_TRUE(receive_body(response, part.fd(), handle, true).has_value());
    }
    std::set<std::uint64_t> current;
    for (const auto& m : received_messages(receiver)) current.insert(m.current_bytes);
    // Time can add messages between these, never take one away.
    for (std::uint64_t expected : {1, 5, 9, 10}) {
        EXPECT_TRUE(current.count(expected * kPiece)) << expected;
    }
}

// A body whose pieces come with a pause before each.
class SlowPiecesBody : public BodyReader {
  public:
    SlowPiecesBody(std::size_t pieces, std::size_t size, std::chrono::milliseconds pause)
        : left_(pieces), size_(size), pause_(pause) {}
    Result<std::size_t, HttpError> read(std::span<char> buffer) override {
        if (left_ == 0) return std::size_t{0};
        --left_;
        std::this_thread::sleep_for(pause_);
        std::fill_n(buffer.begin(), size_, 's');
        return size_;
    }

  private:
    std::size_t left_;
    std::size_t size_;
    std::chrono::milliseconds pause_;
};

// The rate counts only the bytes of this transfer: a resumed 1 MB is not
// received again.
TEST(ReceiveBody, RateCountsOnlyTheBytesOfThisTransfer) {
    // The partial file holds 1000000 bytes and the 206 continues there. current_bytes therefore
    // starts at 1001000, while the rate counts only the 4000 new bytes over about 400 ms.
    PartFile part(std::string(1000000, 'h'));
    HttpResponse response(
        206, "u", {{"Content-Length", "4000"}, {"Content-Range", "bytes 1000000-1003999/1004000"}},
        std::make_unique<SlowPiecesBody>(4, 1000, std::chrono::milliseconds(100)));
    auto [sender, receiver] = make_channel<DownloadProgress>();
    {
        ProgressHandle handle{"t", std::move(sender)};
        ASSERT_TRUE(receive_body(response, part.fd(), handle, true).has_value());
    }
    auto messages = received_messages(receiver);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().current_bytes, 1001000u);
    EXPECT_EQ(messages.back().current_bytes, 1004000u);
    // The end of the body is a quarter of a second past its start: rated.
    ASSERT_TRUE(messages.back().rate_bytes.has_value());
    for (const auto& m : messages) {
        // At most 1000 bytes every 100 ms, in bits a second.
        if (m.rate_bytes) {
            EXPECT_GT(*m.rate_bytes, 0.0);
            // The bound is 80000: 1000 bytes in 100 ms is 10000 bytes a second, times 8.
            EXPECT_LE(*m.rate_bytes, 1000.0 * 8.0 / 0.1);
        }
    }
}

struct PositionCase {
    const char* name;
    const char* content_range;  // nullptr: header absent
    std::string held;
    std::string body;
    std::string expected;
    std::optional<std::uint64_t> first_current;
    std::optional<std::uint64_t> total;
};

class ReceivePositionTest : public ::testing::TestWithParam<PositionCase> {};

// One 206 read of the body, written where the Content-Range puts it, or from byte 0 when that
// header is absent or unusable.
TEST_P(ReceivePositionTest, WritesWhereTheRangeSays) {
    const auto& c = GetParam();
    PartFile part(c.held);
    HeaderList headers{{"Content-Length", std::to_string(c.body.size())}};
    if (c.content_range) headers.emplace_back("Content-Range", c.content_range);
    HttpResponse response(206, "u", headers, std::make_unique<PiecesBody>(1, c.body));
    auto [sender, receiver] = make_channel<DownloadProgress>();
    {
        ProgressHandle handle{"t", std::move(sender)};
        auto received = receive_body(response, part.fd(), handle, true);
        ASSERT_TRUE(received.has_value()) << received.error().text;
    }
    EXPECT_EQ(part.content(), c.expected);
    auto first = receiver.recv();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::get<Download>(*first).current_bytes, c.first_current);
    EXPECT_EQ(std::get<Download>(*first).total_bytes, c.total);
}

// With a valid range the body goes at its first byte: 01234 plus 56789 gives 0123456789, with
// totals of 10. When the length is "*", current and total both count only this body's 5 bytes. An
// unsatisfied range, a last byte below the first, a last byte not below the length, an upper-case
// unit, trailing text, or no header at all makes the body replace the file from 0, counting only
// its own bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivePositionTest,
    ::testing::Values(
        PositionCase{"bytes", "bytes 5-9/10", "01234", "56789", "0123456789", 10, 10},
        PositionCase{"unbound", "bytes 5-9/*", "01234", "56789", "0123456789", 5, 5},
        PositionCase{"unsatisfied", "bytes */10", "0123456789", "abc", "abc", 3, 3},
        PositionCase{"last_below_first", "bytes 5-4/10", "0123456789", "abc", "abc", 3, 3},
        PositionCase{"length_not_above_last", "bytes 0-10/10", "0123456789", "abc", "abc", 3, 3},
        PositionCase{"upper_case", "Bytes 0-1/2", "0123456789", "ab", "ab", 2, 2},
        PositionCase{"trailing_text", "bytes 0-1/2 x", "0123456789", "ab", "ab", 2, 2},
        PositionCase{"absent", nullptr, "0123456789", "xyz", "xyz", 3, 3}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vaskor::cli
