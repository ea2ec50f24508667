// The download command through the dispatcher, against a stand-in service.

#include "commands/download_command.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <thread>

#include "command_test_support.hpp"
#include "fake_service.hpp"
#include "run_id.hpp"
#include "run_id_error.hpp"
#include "tar_builder.hpp"

namespace vaskor::commands {
namespace {

namespace fs = std::filesystem;
using cli::testing::FakeService;
using cli::testing::kRunIdText;
using cli::testing::make_tar;
using cli::testing::TarEntry;
using testing::CapturedOutput;
using testing::FakeHost;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RecordedEvent;
using testing::ScratchFolder;
using json = nlohmann::json;

// A two-file tar that the fake service is built with. model.fds is checked after extraction, and
// the archive's length is the total_bytes expected in events.
const std::string kArchive =
    make_tar({{"model.fds", "&HEAD CHID='model' /\n", TarEntry::Type::File, ""},
              {"model.out", "Simulation Start Time (s) 0.0\n", TarEntry::Type::File, ""}});

// Builds the three keys the download command requires. Tests that want no label pass an empty
// transaction id rather than leaving the key out.
json download_args(const std::string& run_id, const fs::path& dir, const std::string& transaction) {
    return {{"runId", run_id}, {"dir", dir.string()}, {"transactionId", transaction}};
}

// The kind ("Download", "Extraction", ...) of each event's message.
std::vector<std::string> kinds(const std::vector<RecordedEvent>& events) {
    // Each forwarded payload is a single-member object such as {"Download":{...}}, so its first
    // key is the message kind.
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.payload.begin().key());
    return out;
}

class DownloadCommand : public ::testing::Test {
  protected:
    // The forwarder may deliver the last events after the answer.
    std::vector<RecordedEvent> events_after(std::size_t extractions) {
        // Polls up to 500 times, 10 ms apart (about 5 s), until at least `extractions` Extraction
        // events have arrived. After that it returns whatever is there and leaves the assertions
        // to report what is missing.
        for (int attempt = 0; attempt < 500; ++attempt) {
            const auto events = host_->events();
            std::size_t seen = 0;
            // Only Extraction events are counted, since in these tests they come last in a
            // download's events.
            for (const auto& e : events) seen += e.payload.contains("Extraction") ? 1 : 0;
            if (seen >= extractions) return events;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return host_->events();
    }

    // Starts with no client. Tests that need one call install with a service's base address.
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
    CommandDispatcher dispatcher_{CommandSettings{}, 4};
    // Its requests() list is checked to be empty to show that a refused call never reached the
    // service.
    FakeService service_{kArchive};
    ScratchFolder folder_;
};

// Without a signed-in client, the command still prints "downloading <id> to: <dir>" on standard
// output. It then refuses with the sign-in text and makes no request.
TEST_F(DownloadCommand, NotSignedInIsRefusedAfterTheConsoleLine) {
    CapturedOutput out(STDOUT_FILENO);
    CapturedOutput err(STDERR_FILENO);
    const auto outcome = testing::call(dispatcher_, host_, "download",
                                       download_args(kRunIdText, folder_.path(), "t"));
    // Both captures end before any assertion runs. This restores the descriptors, so gtest's own
    // failure messages are not swallowed.
    const std::string errors = err.finish();
    const std::string printed = out.finish();
    ASSERT_TRUE(outcome.answer);
    EXPECT_FALSE(outcome.answer->ok);
    EXPECT_EQ(outcome.answer->value, json("Not signed in to Vaskor."));
    EXPECT_EQ(printed,
              "downloading " + std::string(kRunIdText) + " to: " + folder_.path().string() + "\n");
    // The console line goes to standard output only.
    EXPECT_THAT(errors, Not(HasSubstr("downloading")));
    EXPECT_TRUE(service_.requests().empty());
}

// The parameter chooses whether a client is installed first (true) or not (false).
class DownloadBadRunId : public DownloadCommand, public ::testing::WithParamInterface<bool> {};

// "run-42" does not parse as a run id. The refusal is the parse error in both cases and no request
// is made, so the run id is checked before anything reaches the service.
TEST_P(DownloadBadRunId, IsRefusedWithTheParseErrorWhetherSignedInOrNot) {
    if (GetParam()) host_->install("tok", service_.base());
    CapturedOutput out(STDOUT_FILENO);
    const auto outcome =
        testing::call(dispatcher_, host_, "download", download_args("run-42", folder_.path(), "t"));
    EXPECT_EQ(out.finish(), "downloading run-42 to: " + folder_.path().string() + "\n");
    ASSERT_TRUE(outcome.answer);
    EXPECT_FALSE(outcome.answer->ok);
    // The expected text is built with parse_run_id and format_run_id_error themselves, so the test
    // follows their wording. The non-empty check stops two empty texts from matching.
    const std::string expected = format_run_id_error(parse_run_id("run-42").error());
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(outcome.answer->value, json(expected));
    EXPECT_TRUE(service_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(SignedIn, DownloadBadRunId, ::testing::Bool());

// A successful download answers null and writes "downloading" to standard error. It extracts the
// archive into the folder and forwards one Download event and then two Extraction events, each
// labelled with the call's transaction id.
TEST_F(DownloadCommand, DownloadsAndForwardsEveryProgressMessageUnchanged) {
    host_->install("tok", service_.base());
    CapturedOutput err(STDERR_FILENO);
    const auto outcome = testing::call(dispatcher_, host_, "download",
                                       download_args(kRunIdText, folder_.path(), "tx-1"));
    // Forwarding may finish after the answer, so the test waits for both Extraction events before
    // reading them.
    const auto events = events_after(2);
    const std::string errors = err.finish();
    ASSERT_TRUE(outcome.answer);
    EXPECT_TRUE(outcome.answer->ok) << outcome.answer->value;
    EXPECT_EQ(outcome.answer->value, nullptr);
    EXPECT_THAT(errors, HasSubstr("downloading\n"));
    std::ifstream fds(folder_.path() / "model.fds");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fds), {}), "&HEAD CHID='model' /\n");

    EXPECT_EQ(kinds(events), (std::vector<std::string>{"Download", "Extraction", "Extraction"}));
    for (const auto& e : events) {
        EXPECT_EQ(e.event, "download-progress");
        // Every message kind carries transaction_id inside its one member.
        EXPECT_EQ(e.payload.begin()->at("transaction_id"), "tx-1");
    }
    // The Download total and the last Extraction's total are both the archive's length. A rate is
    // present on the Download event.
    EXPECT_EQ(events[0].payload["Download"]["total_bytes"], kArchive.size());
    EXPECT_TRUE(events[0].payload["Download"].contains("rate_bytes"));
    EXPECT_EQ(events[2].payload["Extraction"]["total_bytes"], kArchive.size());
}

// A second download into the same folder finds the archive already there and sends only Extraction
// events. A fresh host keeps these events apart from the first call's.
TEST_F(DownloadCommand, AnArchiveAlreadyInPlaceSendsOnlyExtractionEvents) {
    host_->install("tok", service_.base());
    ASSERT_TRUE(testing::call(dispatcher_, host_, "download",
                              download_args(kRunIdText, folder_.path(), "first"))
                    .answer->ok);
    // Lets the first call's forwarding finish before the second call starts.
    events_after(2);
    auto host = std::make_shared<FakeHost>();
    host->install("tok", service_.base());
    const auto again =
        testing::call(dispatcher_, host, "download", download_args(kRunIdText, folder_.path(), ""));
    ASSERT_TRUE(again.answer && again.answer->ok) << again.answer->value;
    std::vector<RecordedEvent> events;
    // Polls for two events for about 5 s at most. The loop sleeps once more after they arrive.
    for (int attempt = 0; attempt < 500 && events.size() < 2; ++attempt) {
        events = host->events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"Extraction", "Extraction"}));
    for (const auto& e : events) EXPECT_EQ(e.payload["Extraction"]["transaction_id"], "");
}

// Two downloads labelled A and B run at once on one host, into different folders. Grouping the
// events by label shows that each call's three events carry its own label.
TEST_F(DownloadCommand, ConcurrentDownloadsLabelTheirOwnEvents) {
    host_->install("tok", service_.base());
    ScratchFolder other;
    testing::AnswerRecorder a;
    testing::AnswerRecorder b;
    ASSERT_TRUE(dispatcher_.dispatch_command(
        {"download", download_args(kRunIdText, folder_.path(), "A"), a.responder(), host_}));
    ASSERT_TRUE(dispatcher_.dispatch_command(
        {"download", download_args(kRunIdText, other.path(), "B"), b.responder(), host_}));
    ASSERT_TRUE(a.wait() && a.wait()->ok);
    ASSERT_TRUE(b.wait() && b.wait()->ok);
    std::map<std::string, std::vector<std::string>> by_label;
    // Four Extraction events in all: two for each download.
    for (const auto& e : events_after(4)) {
        by_label[e.payload.begin()->at("transaction_id")].push_back(e.payload.begin().key());
    }
    const std::vector<std::string> expected{"Download", "Extraction", "Extraction"};
    EXPECT_EQ(by_label["A"], expected);
    EXPECT_EQ(by_label["B"], expected);
    // operator[] above has already inserted "A" and "B", so a size of 2 also proves that no other
    // label appeared.
    EXPECT_EQ(by_label.size(), 2u);
}

// The refusal for this run id quotes the service's NoSuchRun error. The same text follows
// "download err: " on standard error.
TEST_F(DownloadCommand, AFailedDownloadIsReportedAndRefusedWithItsText) {
    host_->install("tok", service_.base());
    CapturedOutput err(STDERR_FILENO);
    const auto outcome = testing::call(dispatcher_, host_, "download",
                                       download_args("vkr-00000000000000ff", folder_.path(), "t"));
    const std::string errors = err.finish();
    ASSERT_TRUE(outcome.answer);
    ASSERT_FALSE(outcome.answer->ok);
    const std::string text = outcome.answer->value.get<std::string>();
    EXPECT_THAT(text, HasSubstr("NoSuchRun"));
    EXPECT_THAT(errors, HasSubstr("download err: " + text + "\n"));
}

// A service can fill an error body with megabytes, which the error text
// quotes: the text shown (and written to the console) is cut.
TEST_F(DownloadCommand, AHugeErrorTextIsCutForDisplay) {
    // A service whose every reply is a 500 with a body of 9 << 20 = 9,437,184 'e' bytes.
    FakeService service("x", [](const cli::testing::RawRequest&, const std::string&) {
        const std::string body(9 << 20, 'e');
        return cli::testing::RawReply{
            cli::testing::http_answer("500 Internal Server Error",
                                      {{"Content-Length", std::to_string(body.size())}}, body),
            std::nullopt};
    });
    // Installing this service's address sends the download here instead of to the fixture's
    // service.
    host_->install("tok", service.base());
    CapturedOutput err(STDERR_FILENO);
    const auto outcome = testing::call(dispatcher_, host_, "download",
                                       download_args(kRunIdText, folder_.path(), "t"));
    const std::string errors = err.finish();
    ASSERT_TRUE(outcome.answer);
    ASSERT_FALSE(outcome.answer->ok);
    const std::string text = outcome.answer->value.get<std::string>();
    // The shown text may go at most 40 characters past the limit, which leaves room for the
    // ellipsis and the byte-count suffix.
    EXPECT_LE(text.size(), cli::kShownErrorLimit + 40);
    // The text keeps the status and the start of the quoted body, with the wording matched exactly
    // as it stands.
    EXPECT_TRUE(text.starts_with("Status: 500 Internal Server Error Cloud not parse \"eee"))
        << text.substr(0, 200);
    // The ellipsis (U+2026) marks the cut. The total byte count follows in parentheses.
    EXPECT_THAT(text, HasSubstr("\u2026 ("));
    EXPECT_TRUE(text.ends_with(" bytes in all)")) << text.substr(text.size() - 80);
    EXPECT_THAT(errors, HasSubstr("download err: " + text + "\n"));
    // The console copy is cut as well, so it stays far below the 9 MiB body.
    EXPECT_LT(errors.size(), 10000u);
}

// A progress message paired with the exact event text the pages should receive.
struct ForwardCase {
    std::string name;
    cli::DownloadProgress message;
    std::string text;  // the event payload the pages receive
};

void PrintTo(const ForwardCase& c, std::ostream* os) {
    *os << c.name;
}

class ForwardedText : public ::testing::TestWithParam<ForwardCase> {};

// Forwarding runs on this thread and returns once the channel has ended. So the single event is
// already recorded when the checks run.
TEST_P(ForwardedText, EachMessageIsSentAsItsTextWithTheMembersInOrder) {
    auto host = std::make_shared<FakeHost>();
    auto [sender, receiver] = cli::make_channel<cli::DownloadProgress>();
    sender.send(GetParam().message);
    { auto closing = std::move(sender); }
    forward_download_progress(std::move(receiver), host);
    const auto events = host->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "download-progress");
    // The text is compared rather than the parsed payload, because member order is part of what is
    // checked, with transaction_id first.
    EXPECT_EQ(events[0].payload_text, GetParam().text);
}

// Missing totals and rates become null instead of being left out. The single key names the message
// kind.
INSTANTIATE_TEST_SUITE_P(
    Messages, ForwardedText,
    ::testing::Values(
        ForwardCase{
            "download", cli::Download{"tx-9", 512, 4096, 2048.5},
            R"({"Download":{"transaction_id":"tx-9","current_bytes":512,"total_bytes":4096,"rate_bytes":2048.5}})"},
        ForwardCase{
            "download_without_total", cli::Download{"", 7, std::nullopt, std::nullopt},
            R"({"Download":{"transaction_id":"","current_bytes":7,"total_bytes":null,"rate_bytes":null}})"},
        ForwardCase{
            "extraction", cli::Extraction{"tx-9", 1, 2},
            R"({"Extraction":{"transaction_id":"tx-9","current_bytes":1,"total_bytes":2}})"},
        ForwardCase{
            "verification", cli::Verification{"z", 3, 4},
            R"({"Verification":{"transaction_id":"z","current_bytes":3,"total_bytes":4}})"}),
    [](const auto& param_info) { return param_info.param.name; });

// With every emit failing, forwarding stops after writing "could not emit download-progress" to
// standard error. The download still answers success and extracts model.out.
TEST_F(DownloadCommand, AnEventThatCannotBeSentEndsForwardingButNotTheDownload) {
    host_->install("tok", service_.base());
    host_->fail_emits();
    CapturedOutput err(STDERR_FILENO);
    const auto outcome = testing::call(dispatcher_, host_, "download",
                                       download_args(kRunIdText, folder_.path(), "t"));
    // Forwarding may run after the answer, so this gives it time to write its error before the
    // capture ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string errors = err.finish();
    ASSERT_TRUE(outcome.answer);
    EXPECT_TRUE(outcome.answer->ok);
    EXPECT_TRUE(fs::exists(folder_.path() / "model.out"));
    EXPECT_THAT(errors, HasSubstr("could not emit download-progress"));
}

}  // namespace
}  // namespace vaskor::commands
