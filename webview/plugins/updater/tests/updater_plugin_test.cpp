/*
 * Drives the updater plug-in the way a page does, through a headless webview app whose runtime
 * routes "plugin:updater|..." calls to it. Each test gets a temporary installed program at 0.14.1
 * and a local HTTP server that answers three things: the release document, the signed 0.15.0
 * package and a slow 64 MiB package. It also gets an app built from context(), with the plug-in
 * pointed at that program and a downloads folder. A check answers an offer carrying a rid, which
 * the download, install and download_and_install calls then name; progress goes to the channel id
 * passed as onEvent. The server's handlers run on its own thread and share release_,
 * account_headers_ and endless_sent_ with the test thread.
 */
#include "updater/updater_plugin.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "test_support.hpp"
#include "webview/testing/headless_app.hpp"

namespace fs = std::filesystem;

namespace vaskor::updater {
namespace {

// The helpers of test_support.hpp.
using namespace testing;

// The page calls the plug-in through the runtime, as the front end does:
// check with {headers}, then download / install / download_and_install with
// {rid, onEvent}.
class UpdaterPluginTest : public ::testing::Test {
  protected:
    // The package is built and read into package_ before the handlers are registered, since the
    // /package.tar.gz handler serves package_ as it stands when a request arrives.
    void SetUp() override {
        fs::create_directories(root_ / "downloads");

        const auto next = root_ / "next";
        make_program_folder(next, "0.15.0");
        make_tar_gz(next, root_ / "package.tar.gz");
        package_ = read_file(root_ / "package.tar.gz");

        server_.http().Get(
            R"(/client/releases/.*)", [this](const httplib::Request& req, httplib::Response& res) {
                // Handlers run on the server thread, so reading release_ and appending to
                // account_headers_ happen under mutex_, the same lock publish() and
                // account_headers() take. A request without the header is logged as "(none)",
                // which keeps one entry per request in arrival order.
                std::lock_guard lock(mutex_);
                account_headers_.push_back(req.has_header("X-Vaskor-Account")
                                               ? req.get_header_value("X-Vaskor-Account")
                                               : "(none)");
                res.set_content(release_, "application/json");
            });
        server_.http().Get("/package.tar.gz",
                           [this](const httplib::Request&, httplib::Response& res) {
                               res.set_content(package_, "application/octet-stream");
                           });
        // A package that takes long to arrive: 16 KiB a millisecond, 64 MiB.
        server_.http().Get(
            "/endless.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
                // Each provider call sleeps 1 ms and writes one 16 KiB chunk, so the 64 MiB take
                // 4096 calls, at least about four seconds. A failed sink.write returns false and
                // stops the stream; endless_sent_ is atomic because the test thread polls it while
                // the server thread adds to it.
                res.set_chunked_content_provider(
                    "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                        static const std::string chunk(16 * 1024, 'e');
                        // Only once kEndlessBytes have gone out is the stream ended normally;
                        // EndingTheProgramStopsARunningDownload expects never to get this far.
                        if (endless_sent_ >= kEndlessBytes) {
                            sink.done();
                            return true;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        if (!sink.write(chunk.data(), chunk.size())) return false;
                        endless_sent_ += chunk.size();
                        return true;
                    });
            });
        server_.start();
        // The signature covers the very archive held in package_, so a download from
        // /package.tar.gz verifies against the trusted key.
        publish(key_->sign(root_ / "package.tar.gz"));
    }

    // The same package and signature are listed for both Linux architectures, so the offer matches
    // whichever one the tests run on. The signature field is Base64 of the whole signature file
    // text, and release_ is replaced under mutex_ because the release handler reads it.
    void publish(const std::string& signature) {
        std::lock_guard lock(mutex_);
        release_ = nlohmann::json{{"version", "0.15.0"},
                                  {"notes", "Faster downloads"},
                                  {"platforms",
                                   {{"linux-x86_64",
                                     {{"url", server_.url("/package.tar.gz")},
                                      {"signature", base64_encode(signature)}}},
                                    {"linux-aarch64",
                                     {{"url", server_.url("/package.tar.gz")},
                                      {"signature", base64_encode(signature)}}}}}}
                       .dump();
    }

    // The package version 0.14.1 matches the installed program, and the capability lists the four
    // updater commands the tests call. The endpoint keeps its placeholders for the plug-in to
    // fill, and the public key is the trusted key in its configured form.
    webview::Context context() const {
        webview::Context c;
        c.package.identifier = "com.vaskor.client";
        c.package.version = "0.14.1";
        c.capabilities.push_back(
            {"main",
             {"main"},
             {"plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
              "plugin:updater|download_and_install"}});
        c.plugins["updater"] = {
            {"endpoints",
             {server_.url("/client/releases/{{target}}/{{arch}}/{{current_version}}")}},
            {"pubkey", key_->pubkey_config()},
            {"windows", {{"installMode", "passive"}}}};
        return c;
    }

    // The plug-in installs into install_dir_ and keeps downloads in root_/downloads. The build is
    // checked with EXPECT_TRUE because gtest's fatal assertions need a function returning void.
    std::unique_ptr<webview::testing::HeadlessApp> app() const {
        auto a =
            std::make_unique<webview::testing::HeadlessApp>(context(), [this](webview::Builder& b) {
                b.plugin(updater_plugin({install_dir_, root_ / "downloads"}));
            });
        EXPECT_TRUE(a->built()) << a->build_error();
        return a;
    }

    std::string installed_version() const { return program_.version(); }

    std::vector<std::string> account_headers() {
        std::lock_guard lock(mutex_);
        return account_headers_;
    }

    // Members are built in declaration order: program_ needs root_'s path and install_dir_ needs
    // program_. server_ is declared last, so it is destroyed first, before the mutex and strings
    // its handlers use.
    const MinisignKeyPair* key_ = &testing::trusted_key();
    TempDir root_;
    InstalledProgram program_{root_.path()};
    const fs::path install_dir_ = program_.folder();
    std::string package_;
    std::mutex mutex_;
    std::string release_;
    std::vector<std::string> account_headers_;
    static constexpr std::size_t kEndlessBytes = 64 * 1024 * 1024;
    std::atomic<std::size_t> endless_sent_{0};
    LocalServer server_;
};

// The three checks send a header with the account, an empty header object and no headers at all;
// only the first reaches the server with the header, and the log holds one entry per request in
// that order. Each check registers its own offer, so the rids differ, and "date" is absent because
// the published release has none.
TEST_F(UpdaterPluginTest, CheckAnswersTheOfferAndSendsTheAccountHeaderOnlyWhenGiven) {
    auto a = app();
    const auto with =
        a->call("plugin:updater|check", {{"headers", {{"X-Vaskor-Account", "12345678"}}}});
    const auto without = a->call("plugin:updater|check", {{"headers", nlohmann::json::object()}});
    const auto no_headers = a->call("plugin:updater|check");
    ASSERT_TRUE(with && without && no_headers);
    ASSERT_TRUE(with->ok) << with->value;
    EXPECT_EQ(with->value["version"], "0.15.0");
    EXPECT_EQ(with->value["currentVersion"], "0.14.1");
    EXPECT_EQ(with->value["body"], "Faster downloads");
    EXPECT_FALSE(with->value.contains("date"));
    EXPECT_EQ(with->value["rawJson"]["version"], "0.15.0");
    EXPECT_TRUE(with->value["rid"].is_number_unsigned());
    EXPECT_NE(with->value["rid"], without->value["rid"]);
    EXPECT_EQ(account_headers(), (std::vector<std::string>{"12345678", "(none)", "(none)"}));
}

// A release that would be offered, but with one more member nested 400,000
// levels deep: the offer would copy it recursively on a worker thread.
TEST_F(UpdaterPluginTest, ADeeplyNestedReleaseDocumentIsAnErrorAndTheNextCheckWorks) {
    std::string published;
    std::size_t column = 0;
    {
        std::lock_guard lock(mutex_);
        published = release_;
        // prefix is the release document without its closing brace, followed by a new member "x".
        // Columns count from 1, so the first '[' sits at column prefix.size() + 1. The object
        // itself is level 1, so '[' number k opens level k + 1. The 128th '[' therefore opens
        // level 129 at column prefix.size() + 128; with a 300-byte prefix the error would name
        // column 428.
        const auto prefix = release_.substr(0, release_.size() - 1) + R"(, "x": )";
        // Where the reader stops: the opening of the 129th level.
        column = prefix.size() + 128;
        release_ = prefix + std::string(400000, '[') + std::string(400000, ']') + "}";
    }
    auto a = app();
    const auto nested = a->call("plugin:updater|check");
    ASSERT_TRUE(nested);
    EXPECT_FALSE(nested->ok);
    EXPECT_EQ(nested->value,
              "invalid release document: recursion limit exceeded at line 1 column " +
                  std::to_string(column));
    {
        std::lock_guard lock(mutex_);
        // The original release comes back, and a second check on the same app must succeed: the
        // failed parse left the plug-in usable.
        release_ = published;
    }
    const auto offer = a->call("plugin:updater|check");
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->ok) << offer->value;
}

TEST_F(UpdaterPluginTest, DownloadAndInstallReportsProgressAndInstalls) {
    auto a = app();
    const auto offer = a->call("plugin:updater|check");
    ASSERT_TRUE(offer && offer->ok);
    // Channel 41 is an arbitrary id passed as {"__channel": 41}; the plug-in sends its Started,
    // Progress and Finished events to it.
    const auto done = a->call("plugin:updater|download_and_install",
                              {{"rid", offer->value["rid"]}, {"onEvent", {{"__channel", 41}}}});
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->ok) << done->value;
    // The channel messages are read only after pump() has run the app's queued work.
    a->pump();
    const auto messages = a->platform().channel_messages[41];
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front(), (nlohmann::json{{"event", "Started"},
                                                {"data", {{"contentLength", package_.size()}}}}));
    std::uint64_t total = 0;
    for (const auto& m : messages) {
        if (m["event"] == "Progress") total += m["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(total, package_.size());
    EXPECT_EQ(messages.back(), (nlohmann::json{{"event", "Finished"}}));
    EXPECT_EQ(installed_version(), "0.15.0\n");
    EXPECT_TRUE(fs::is_empty(root_ / "downloads"));
}

TEST_F(UpdaterPluginTest, DownloadThenInstall) {
    auto a = app();
    const auto offer = a->call("plugin:updater|check");
    ASSERT_TRUE(offer && offer->ok);
    const auto rid = offer->value["rid"];
    // Installing before downloading is refused with a text answer, and the same rid stays usable
    // for the download that follows.
    const auto early = a->call("plugin:updater|install", {{"rid", rid}});
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->ok);
    EXPECT_EQ(early->value, "the update has not been downloaded");

    const auto downloaded = a->call("plugin:updater|download", {{"rid", rid}});
    ASSERT_TRUE(downloaded && downloaded->ok) << downloaded->value;
    // Downloading alone leaves the running program at 0.14.1; only install replaces it.
    EXPECT_EQ(installed_version(), "0.14.1\n");
    const auto installed = a->call("plugin:updater|install", {{"rid", rid}});
    ASSERT_TRUE(installed && installed->ok) << installed->value;
    EXPECT_EQ(installed_version(), "0.15.0\n");
}

TEST_F(UpdaterPluginTest, AFailedSignatureCheckReachesThePageAsText) {
    // A genuine signature by the trusted key, but over other bytes than the served package, so
    // only the comparison with the downloaded file can fail.
    testing::write_file(root_ / "other.tar.gz", "another file");
    publish(key_->sign(root_ / "other.tar.gz"));
    auto a = app();
    const auto offer = a->call("plugin:updater|check");
    ASSERT_TRUE(offer && offer->ok);
    const auto done =
        a->call("plugin:updater|download_and_install", {{"rid", offer->value["rid"]}});
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->ok);
    EXPECT_EQ(done->value, "the update signature does not match the downloaded file");
    program_.expect_unchanged();
    EXPECT_TRUE(fs::is_empty(root_ / "downloads"));
}

// The whole road as the page takes it: check, download_and_install, then the
// process plug-in's restart, which starts the program now at the old path.
TEST_F(UpdaterPluginTest, TheRestartedProgramReportsTheNewVersion) {
    // RESTART_PROBE names a program copied over the installed program's executable, and owner_all
    // makes it runnable. It gets the endpoint template, the configured public key and the
    // downloads folder. Its output must be the old version and then, from the restarted program at
    // the same path, the new one.
    const auto program = install_dir_ / "vaskor-client";
    fs::copy_file(RESTART_PROBE, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    const auto result = run(
        {program.string(), server_.url("/client/releases/{{target}}/{{arch}}/{{current_version}}"),
         key_->pubkey_config(), (root_ / "downloads").string()});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "0.14.1\n0.15.0\n");
    EXPECT_EQ(installed_version(), "0.15.0\n");
    EXPECT_TRUE(fs::is_empty(root_ / "downloads"));
}

// The program ends while a download without progress channel is running:
// the plug-in stops it instead of waiting for the whole package.
TEST_F(UpdaterPluginTest, EndingTheProgramStopsARunningDownload) {
    {
        // Every platform's package now points at the slow endless package.
        std::lock_guard lock(mutex_);
        auto release = nlohmann::json::parse(release_);
        for (auto& [platform, package] : release["platforms"].items()) {
            package["url"] = server_.url("/endless.tar.gz");
        }
        release_ = release.dump();
    }
    auto a = app();
    const auto offer = a->call("plugin:updater|check");
    ASSERT_TRUE(offer && offer->ok);
    // The message goes straight to the platform hook, so nothing waits for its answer and the
    // download keeps running while the test goes on; id 900 only labels the call.
    const nlohmann::json call{
        {"id", 900}, {"cmd", "plugin:updater|download"}, {"args", {{"rid", offer->value["rid"]}}}};
    a->platform().hooks.on_message("main", call.dump());
    // Waiting for the first chunk makes sure the download has begun before the app is destroyed.
    ASSERT_TRUE(a->pump_until([&] { return endless_sent_ > 0; }));
    // Destroying the app must stop the download: fewer than kEndlessBytes were sent, the partial
    // file is gone and the program is untouched.
    a.reset();
    EXPECT_LT(endless_sent_, kEndlessBytes);
    EXPECT_TRUE(fs::is_empty(root_ / "downloads"));
    program_.expect_unchanged();
}

// Each row names its test after name, sends command with args and expects message as the whole
// error text.
struct BadCall {
    const char* name;
    const char* command;
    nlohmann::json args;
    const char* message;
};

class RefusedCall : public UpdaterPluginTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(RefusedCall, IsAnsweredWithTheReason) {
    auto a = app();
    const auto answer = a->call(GetParam().command, GetParam().args);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, GetParam().message);
}

// Argument errors: headers that are not an object, a header value that is not text, a missing rid,
// and a rid that no check handed out.
INSTANTIATE_TEST_SUITE_P(
    Calls, RefusedCall,
    ::testing::Values(
        BadCall{
            "HeadersNotAnObject",
            "plugin:updater|check",
            {{"headers", "X: 1"}},
            "invalid args `headers` for command `plugin:updater|check`: invalid type: expected a "
            "map of header names to texts"},
        BadCall{
            "HeaderValueNotText",
            "plugin:updater|check",
            {{"headers", {{"X-Vaskor-Account", 1}}}},
            "invalid args `headers` for command `plugin:updater|check`: invalid type: expected a "
            "map of header names to texts"},
        BadCall{
            "NoRid", "plugin:updater|download", nlohmann::json::object(),
            "invalid args `rid` for command `plugin:updater|download`: missing required key rid"},
        BadCall{"UnknownRid",
                "plugin:updater|download_and_install",
                {{"rid", 999}},
                "no update with the id 999"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vaskor::updater
