/*
 * Tests the Updater class directly. check asks the endpoints for a release document, download
 * fetches and verifies the offered package into the downloads folder, and install replaces the
 * program folder with it. The UpdaterFlow fixture gives each test a temporary program at 0.14.1
 * and a ReleaseServer, whose release answer and package handlers each test sets before calling
 * updater(). Packages are real gzip tar archives from make_program_folder, signed with minisign
 * key pairs, so signature, size, version and transfer failures can all be staged on the server.
 * Refused cases end with the program folder unchanged and the downloads folder empty.
 */
#include "updater/updater.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>

#include "test_support.hpp"
#include "updater/base64.hpp"
#include "updater/endpoint.hpp"
#include "updater/release.hpp"
#include "updater/update_error.hpp"

namespace fs = std::filesystem;

namespace vaskor::updater {
namespace {

// The helpers of test_support.hpp.
using namespace testing;

// The updater fills target, arch and current_version; for this program the request path becomes
// /client/releases/linux/<build arch>/0.14.1.
constexpr const char* kReleasePath = "/client/releases/{{target}}/{{arch}}/{{current_version}}";

// A release server on 127.0.0.1: the release document at /client/releases/...
// and package files at /packages/<name>. It records every request.
class ReleaseServer {
  public:
    // The release handler logs a copy of each request and answers the configured status; a body is
    // set only when one was given, so the default 204 goes out empty.
    ReleaseServer() {
        server_.http().Get(R"(/client/releases/.*)",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               std::lock_guard lock(mutex_);
                               requests_.push_back(req);
                               res.status = release_status_;
                               if (!release_body_.empty())
                                   res.set_content(release_body_, "application/json");
                           });
        // req.matches[1] is the name after /packages/. The handler is copied out under the lock
        // and run after it is released, so a package that streams for long, such as serve_endless,
        // does not hold mutex_ and block set_release() or requests() on the test thread. Unknown
        // names get 404, but every request, known or not, is counted.
        server_.http().Get(R"(/packages/(.+))",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               PackageHandler handler;
                               {
                                   std::lock_guard lock(mutex_);
                                   ++package_requests_;
                                   const auto it = packages_.find(req.matches[1]);
                                   if (it != packages_.end()) handler = it->second;
                               }
                               if (handler) {
                                   handler(res);
                               } else {
                                   res.status = 404;
                               }
                           });
        server_.start();
    }

    void set_release(int status, std::string body) {
        std::lock_guard lock(mutex_);
        release_status_ = status;
        release_body_ = std::move(body);
    }
    using PackageHandler = std::function<void(httplib::Response&)>;
    void set_package(const std::string& name, std::string bytes) {
        // The bytes are moved into the handler once and handed to each request with set_content.
        set_package_handler(name, [bytes = std::move(bytes)](httplib::Response& res) {
            res.set_content(bytes, "application/octet-stream");
        });
    }
    // Setting a name again replaces its handler.
    void set_package_handler(const std::string& name, PackageHandler handler) {
        std::lock_guard lock(mutex_);
        packages_[name] = std::move(handler);
    }
    // Keeps a body that handlers serve without copying it. The server thread
    // may still be sending it when the client has given up, so it lives until
    // the server has stopped and joined its thread.
    std::string_view keep(std::string body) {
        std::lock_guard lock(mutex_);
        // std::list never moves its elements when others are added, so the returned view stays
        // valid as long as the server; a growing vector could reallocate and move the text.
        return kept_.emplace_back(std::move(body));
    }
    std::vector<httplib::Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int package_requests() {
        std::lock_guard lock(mutex_);
        return package_requests_;
    }
    std::string url(const std::string& path) const { return server_.url(path); }

  private:
    std::mutex mutex_;
    // 204 answers "no update" until a test sets a release.
    int release_status_ = 204;
    std::string release_body_;
    std::map<std::string, PackageHandler> packages_;
    std::vector<httplib::Request> requests_;
    int package_requests_ = 0;
    std::list<std::string> kept_;
    // Last, so that it is stopped first: nothing above is freed while it serves.
    LocalServer server_;
};

// The release document; its signature field is the Base64 text given.
std::string release_json(const std::string& version, const std::string& platform,
                         const std::string& url, const std::string& signature) {
    // Only one platform is listed, so the platform key a test passes decides whether the release
    // matches.
    return nlohmann::json{{"version", version},
                          {"notes", "Faster downloads"},
                          {"date", "2026-12-01T10:00:00Z"},
                          {"platforms", {{platform, {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

// A package that never ends: zeros in chunks, without a length, for as long
// as the client reads.
void serve_endless(httplib::Response& res) {
    // sink.done() is never called: each call writes 64 KiB of zeros, and the stream ends only when
    // a write fails because the client stopped reading.
    res.set_chunked_content_provider("application/octet-stream",
                                     [](size_t, httplib::DataSink& sink) {
                                         static const std::string chunk(64 * 1024, '\0');
                                         return sink.write(chunk.data(), chunk.size());
                                     });
}

struct Recorded {
    std::vector<DownloadEvent> events;
    std::function<void(const DownloadEvent&)> sink() {
        // The sink captures this, so the Recorded object must outlive every call of it.
        return [this](const DownloadEvent& e) { events.push_back(e); };
    }
    // Sums chunk_length over Progress events only; Started and Finished add nothing.
    std::uint64_t progress_total() const {
        std::uint64_t total = 0;
        for (const auto& e : events) {
            if (e.kind == DownloadEvent::Kind::Progress) total += e.chunk_length;
        }
        return total;
    }
};

class UpdaterFlow : public ::testing::Test {
  protected:
    // downloads is where the updater keeps packages, and work is where tests build and sign
    // theirs, outside the folders the updater may touch.
    void SetUp() override {
        fs::create_directories(root_ / "downloads");
        fs::create_directories(root_ / "work");
    }

    Updater updater(std::vector<std::string> endpoints = {},
                    std::uint64_t max_package_bytes = kMaxPackageBytes) const {
        // An empty list means the fixture's one server endpoint. The environment gives the running
        // version 0.14.1, install_dir_, the downloads folder and a user agent, and
        // max_package_bytes defaults to kMaxPackageBytes. Each call builds a fresh Updater, whose
        // constructor also parses the running version.
        if (endpoints.empty()) endpoints.push_back(server_.url(kReleasePath));
        UpdaterEnvironment environment{
            "0.14.1", "", "", install_dir_, root_ / "downloads", "VaskorClient/0.14.1"};
        environment.max_package_bytes = max_package_bytes;
        return Updater(UpdaterSettings{endpoints, key_->pubkey_config()}, environment);
    }

    // Builds the package of a program version (0.15.0 unless given), stores it
    // on the server and answers its bytes. `marker` replaces the content of its
    // marker file, which otherwise carries the version.
    std::string publish_package(const std::string& name = "vaskor-client-0.15.0.tar.gz",
                                const std::string& version = "0.15.0",
                                const std::optional<std::string>& marker = std::nullopt) {
        // The archive stays at work/<name> after it is served, so package_file(name) signs exactly
        // the bytes the server hands out. The marker is rewritten after make_program_folder, so an
        // archive can carry a marker that disagrees with version or holds none.
        const auto folder = root_ / "work" / "next";
        make_program_folder(folder, version);
        if (marker) write_file(folder / ".vaskor-client", *marker);
        const auto archive = root_ / "work" / name;
        make_tar_gz(folder, archive);
        const auto bytes = read_file(archive);
        server_.set_package(name, bytes);
        return bytes;
    }

    fs::path package_file(const std::string& name = "vaskor-client-0.15.0.tar.gz") const {
        return root_ / "work" / name;
    }

    void offer(const std::string& version, const std::string& signature,
               const std::string& name = "vaskor-client-0.15.0.tar.gz") {
        // signature is the signature file's text, and the release carries it Base64-encoded.
        offer_raw(version, base64_encode(signature), name);
    }
    // The release's signature field exactly as given.
    void offer_raw(const std::string& version, const std::string& signature_field,
                   const std::string& name = "vaskor-client-0.15.0.tar.gz") {
        // updater().platform() is the platform key this test's Updater looks up, so the
        // one-platform release always matches it.
        server_.set_release(200, release_json(version, updater().platform(),
                                              server_.url("/packages/" + name), signature_field));
    }

    std::string installed_version() const { return program_.version(); }

    // The error that checking and downloading the offered update ends with.
    static std::string download_error(const Updater& u, Recorded& recorded) {
        // The fixed texts for "no offer" and "no error" let one string comparison cover every
        // outcome.
        const auto update = u.check({});
        if (!update) return "no update was offered";
        try {
            u.download(*update, recorded.sink());
        } catch (const UpdateError& e) {
            return e.what();
        }
        return "downloaded";
    }

    void expect_nothing_installed() const {
        program_.expect_unchanged();
        EXPECT_TRUE(fs::is_empty(root_ / "downloads")) << "download left behind";
    }

    // server_ is built after root_, and program_ needs root_'s path. Destruction runs in reverse,
    // so program_ and server_ go before root_ removes the folder.
    const MinisignKeyPair* key_ = &testing::trusted_key();
    const MinisignKeyPair* other_key_ = &testing::other_key();
    TempDir root_;
    ReleaseServer server_;
    InstalledProgram program_{root_.path()};
    const fs::path install_dir_ = program_.folder();
};

class GoodUpdate : public UpdaterFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(GoodUpdate, InstallsAndTheRestartedProgramReportsTheNewVersion) {
    // Runs once with the prehashed signature and once with the legacy form; both must verify and
    // install.
    const bool legacy = GetParam();
    const auto bytes = publish_package();
    offer("0.15.0", key_->sign(package_file(), legacy));
    ASSERT_EQ(installed_version(), "0.14.1\n");

    const auto u = updater();
    const auto update = u.check({});
    ASSERT_TRUE(update.has_value());
    const auto offer_json = update->offer_json();
    EXPECT_EQ(offer_json["version"], "0.15.0");
    EXPECT_EQ(offer_json["currentVersion"], "0.14.1");
    EXPECT_EQ(offer_json["date"], "2026-12-01T10:00:00Z");
    EXPECT_EQ(offer_json["body"], "Faster downloads");
    // rawJson passes the release's platforms on as they came, one here.
    EXPECT_EQ(offer_json["rawJson"]["platforms"].size(), 1u);

    Recorded recorded;
    // With a sink, events begin with Started holding the Content-Length, end with Finished, and
    // the Progress chunks add up to the bytes served.
    auto package = u.download(*update, recorded.sink());
    ASSERT_GE(recorded.events.size(), 3u);
    EXPECT_EQ(recorded.events.front().to_json(),
              (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", bytes.size()}}}}));
    EXPECT_EQ(recorded.progress_total(), bytes.size());
    EXPECT_EQ(recorded.events.back().to_json(), (nlohmann::json{{"event", "Finished"}}));
    EXPECT_EQ(read_file(package.file()), bytes);

    // install takes the package by move; afterwards the downloaded file is gone from downloads.
    u.install(std::move(package));
    // The restart runs the program from its folder again.
    EXPECT_EQ(installed_version(), "0.15.0\n");
    EXPECT_TRUE(fs::is_empty(root_ / "downloads"));
}

INSTANTIATE_TEST_SUITE_P(Signatures, GoodUpdate, ::testing::Values(false, true),
                         [](const auto& param_info) {
                             return param_info.param ? "Legacy" : "Prehashed";
                         });

TEST_F(UpdaterFlow, AsksTheEndpointWithEveryPlaceholderFilled) {
    // A check without headers sends exactly one request, with every placeholder replaced and the
    // environment's user agent.
    updater().check({});
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/client/releases/linux/" + std::string(build_arch()) + "/0.14.1");
    EXPECT_EQ(requests[0].path.find("{{"), std::string::npos);
    EXPECT_EQ(requests[0].get_header_value("User-Agent"), "VaskorClient/0.14.1");
}

TEST_F(UpdaterFlow, SendsTheAccountHeaderOnlyWhenGiven) {
    updater().check({{"X-Vaskor-Account", "12345678"}});
    updater().check({});
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The lower-case lookup finds the header because HTTP header names are matched without regard
    // to case.
    EXPECT_EQ(requests[0].get_header_value("x-vaskor-account"), "12345678");
    EXPECT_FALSE(requests[1].has_header("X-Vaskor-Account"));
}

TEST_F(UpdaterFlow, RefusesAHeaderThatWouldSplitTheRequest) {
    // A value carrying CR LF and a name with a space are both refused before any request is made,
    // so the server logs nothing.
    EXPECT_THROW(updater().check({{"X-Vaskor-Account", "1\r\nX-Injected: 1"}}), UpdateError);
    EXPECT_THROW(updater().check({{"X Vaskor", "1"}}), UpdateError);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterFlow, NoContentMeansNoUpdate) {
    server_.set_release(204, "");
    EXPECT_FALSE(updater().check({}).has_value());
}

TEST_F(UpdaterFlow, ARunningVersionThatDoesNotReadIsRefused) {
    try {
        // The running version is parsed when the Updater is built, so "0.14" without a patch
        // number fails in the constructor, before any request.
        Updater(UpdaterSettings{{server_.url(kReleasePath)}, key_->pubkey_config()},
                UpdaterEnvironment{"0.14", "", "", install_dir_, root_ / "downloads", "agent"});
        FAIL() << "accepted 0.14";
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(),
                     "invalid version \"0.14\": unexpected end of input while parsing patch "
                     "version number");
    }
}

class NotNewer : public UpdaterFlow, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotNewer, IsNotOffered) {
    publish_package();
    offer(GetParam(), key_->sign(package_file()));
    EXPECT_FALSE(updater().check({}).has_value());
    expect_nothing_installed();
}

// Older, equal and lower-ranked versions. "0.14.1+build.7" ranks equal because build metadata is
// ignored, and "0.14.1-rc.1" ranks below 0.14.1 as a prerelease. "0.9.99" is older because parts
// compare as numbers, 9 < 14, though as text it would sort after "0.14.1".
INSTANTIATE_TEST_SUITE_P(Versions, NotNewer,
                         ::testing::Values("0.13.0", "0.14.0", "0.14.1", "0.14.1+build.7",
                                           "0.14.1-rc.1", "0.9.99"));

TEST_F(UpdaterFlow, TriesTheNextEndpointWhenOneFails) {
    publish_package();
    offer("0.15.0", key_->sign(package_file()));
    // The endpoints are tried in order: port 1 refuses the connection, /missing/... has no handler
    // and answers 404, and only the third gives the release.
    const auto update = updater({"http://127.0.0.1:1/unreachable",
                                 server_.url("/missing/{{target}}"), server_.url(kReleasePath)})
                            .check({});
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(cli::to_string(update->version), "0.15.0");
}

// {url} in message is replaced by the request's full URL, and messages are compared as prefixes,
// so "linux-" matches whatever architecture follows.
struct CheckFailure {
    const char* name;
    int status;
    const char* body;
    const char* message;
};

class FailedCheck : public UpdaterFlow, public ::testing::WithParamInterface<CheckFailure> {};

TEST_P(FailedCheck, ReportsWhy) {
    server_.set_release(GetParam().status, GetParam().body);
    try {
        updater().check({});
        FAIL() << "no failure";
    } catch (const UpdateError& e) {
        std::string expected = GetParam().message;
        if (const auto at = expected.find("{url}"); at != std::string::npos) {
            expected.replace(
                at, 5,
                server_.url("/client/releases/linux/" + std::string(build_arch()) + "/0.14.1"));
        }
        // rfind(expected, 0) is 0 only when e.what() begins with expected.
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedCheck,
    ::testing::Values(
        CheckFailure{"ServerError", 500, "", "the update server answered 500 for {url}"},
        CheckFailure{"NotFound", 404, "{}", "the update server answered 404 for {url}"},
        CheckFailure{"NotJson", 200, "<html>", "invalid release document: not JSON"},
        CheckFailure{
            "NoPackageForThisPlatform", 200,
            R"({"version": "0.15.0", "platforms": {"plan9-mips": {"url": "u", "signature": "s"}}})",
            "release 0.15.0 has no package for linux-"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Declared ahead because Refusal's publish callback takes a RefusedUpdate& while RefusedUpdate
// itself needs Refusal as its parameter type.
class RefusedUpdate;

struct Refusal {
    const char* name;
    // Publishes a release whose package or signature is bad.
    std::function<void(RefusedUpdate&)> publish;
    const char* message;
};

// The using-declarations make these protected helpers public, since the publish lambdas below are
// not members and could not call them otherwise. serve, write, trusted and other open server_,
// write_file and the key pairs in the same way.
class RefusedUpdate : public UpdaterFlow, public ::testing::WithParamInterface<Refusal> {
  public:
    using UpdaterFlow::offer;
    using UpdaterFlow::package_file;
    using UpdaterFlow::publish_package;
    void serve(const std::string& name, std::string bytes) {
        server_.set_package(name, std::move(bytes));
    }
    void serve_without_end(const std::string& name) {
        server_.set_package_handler(name, serve_endless);
    }
    using UpdaterFlow::offer_raw;
    void write(const fs::path& p, const std::string& s) { write_file(p, s); }
    const MinisignKeyPair& trusted() const { return *key_; }
    const MinisignKeyPair& other() const { return *other_key_; }
};

TEST_P(RefusedUpdate, InstallsNothing) {
    GetParam().publish(*this);
    const auto u = updater();
    const auto update = u.check({});
    ASSERT_TRUE(update.has_value());
    try {
        // A null sink downloads without events. The error may come from download or from install,
        // and only its prefix is compared.
        auto package = u.download(*update, nullptr);
        u.install(std::move(package));
        FAIL() << "installed";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().message, 0), 0u) << e.what();
    }
    expect_nothing_installed();
}

INSTANTIATE_TEST_SUITE_P(
    Packages, RefusedUpdate,
    ::testing::Values(
        Refusal{"TamperedPackage",
                [](RefusedUpdate& flow) {
                    auto bytes = flow.publish_package();
                    const auto sig = flow.trusted().sign(flow.package_file());
                    // The middle byte has one bit flipped after signing, so the signature covers
                    // bytes the server no longer sends.
                    bytes[bytes.size() / 2] ^= 0x20;
                    flow.serve("vaskor-client-0.15.0.tar.gz", bytes);
                    flow.offer("0.15.0", sig);
                },
                "the update signature does not match the downloaded file"},
        Refusal{"TamperedPackageLegacySignature",
                [](RefusedUpdate& flow) {
                    auto bytes = flow.publish_package();
                    const auto sig = flow.trusted().sign(flow.package_file(), true);
                    // With the legacy form the signature covers the file itself; bytes appended
                    // after it must fail too.
                    flow.serve("vaskor-client-0.15.0.tar.gz", bytes + "appended");
                    flow.offer("0.15.0", sig);
                },
                "the update signature does not match the downloaded file"},
        Refusal{"WrongKey",
                [](RefusedUpdate& flow) {
                    // Only the prefix is fixed; the key id follows it in the message.
                    flow.publish_package();
                    flow.offer("0.15.0", flow.other().sign(flow.package_file()));
                },
                "the update was signed with key "},
        Refusal{"SignatureOfAnotherFile",
                [](RefusedUpdate& flow) {
                    flow.publish_package();
                    const auto other = flow.package_file("other.tar.gz");
                    flow.write(other, "some other file");
                    flow.offer("0.15.0", flow.trusted().sign(other));
                },
                "the update signature does not match the downloaded file"},
        Refusal{"TruncatedSignature",
                [](RefusedUpdate& flow) {
                    flow.publish_package();
                    const auto sig = flow.trusted().sign(flow.package_file());
                    // Half of the signature file's text loses at least its last lines, so only the
                    // prefix of the error is fixed.
                    flow.offer("0.15.0", sig.substr(0, sig.size() / 2));
                },
                "the update signature is malformed: "},
        Refusal{"MalformedSignature",
                [](RefusedUpdate& flow) {
                    flow.publish_package();
                    // A minisign signature file has four lines, untrusted comment, signature,
                    // trusted comment and global signature; this text has two.
                    flow.offer("0.15.0", "untrusted comment: x\nnot a signature\n");
                },
                "the update signature is malformed: expected 4 lines, found 2"},
        Refusal{"SignatureNotBase64",
                [](RefusedUpdate& flow) {
                    flow.publish_package();
                    flow.offer("0.15.0", "");
                },
                "the update signature is malformed: not valid Base64"},
        Refusal{"PackageMissing",
                [](RefusedUpdate& flow) {
                    flow.publish_package();
                    flow.offer("0.15.0", flow.trusted().sign(flow.package_file()), "gone.tar.gz");
                },
                "the update server answered 404 for "},
        Refusal{"SignedButNoArchive",
                [](RefusedUpdate& flow) {
                    // 2048 bytes of 'n', properly signed: the signature passes, and the failure
                    // comes from reading them as an archive.
                    flow.write(flow.package_file("x.tar.gz"), std::string(2048, 'n'));
                    flow.serve("x.tar.gz", read_file(flow.package_file("x.tar.gz")));
                    flow.offer("0.15.0", flow.trusted().sign(flow.package_file("x.tar.gz")),
                               "x.tar.gz");
                },
                "could not read the update package: "},
        // Genuinely signed packages offered as a version they are not.
        Refusal{"OldPackageOfferedAsNewer",
                [](RefusedUpdate& flow) {
                    // The package's marker says 0.10.0 while the release offers 99.0.0; a genuine
                    // signature does not make the offered version true.
                    flow.publish_package("old.tar.gz", "0.10.0");
                    flow.offer("99.0.0", flow.trusted().sign(flow.package_file("old.tar.gz")),
                               "old.tar.gz");
                },
                "the update package holds version 0.10.0, not the offered "
                "version 99.0.0"},
        Refusal{"PackageWithoutVersionOfferedAsNewer",
                [](RefusedUpdate& flow) {
                    // With an empty marker, the version read from the package fails to parse, and
                    // the parser's text follows the fixed prefix.
                    flow.publish_package("old.tar.gz", "0.10.0", "");
                    flow.offer("99.0.0", flow.trusted().sign(flow.package_file("old.tar.gz")),
                               "old.tar.gz");
                },
                "the update package's .vaskor-client file does not hold a "
                "version: invalid version \"\": "},
        Refusal{"NewerPackageOfferedAsAnotherVersion",
                [](RefusedUpdate& flow) {
                    // A package newer than the offer is refused too: it must hold exactly the
                    // offered version.
                    flow.publish_package("vaskor-client-0.15.0.tar.gz", "0.16.0");
                    flow.offer("0.15.0", flow.trusted().sign(flow.package_file()));
                },
                "the update package holds version 0.16.0, not the offered "
                "version 0.15.0"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UpdaterFlow, AnUpdateNotNewerThanTheRunningVersionIsNotInstalled) {
    publish_package("old.tar.gz", "0.14.0");
    offer("0.15.0", key_->sign(package_file("old.tar.gz")), "old.tar.gz");
    const auto u = updater();
    auto update = u.check({});
    ASSERT_TRUE(update.has_value());
    // An offer that did not come from a check: the package carries exactly
    // the version it is offered as, and that version is older.
    update->version = parse_version("0.14.0");
    try {
        u.install(u.download(*update, nullptr));
        FAIL() << "installed";
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "the update to 0.14.0 is not newer than the running version 0.14.1");
    }
    expect_nothing_installed();
}

TEST_F(UpdaterFlow, ABrokenOffTransferInstallsNothing) {
    // keep() holds the bytes as long as the server, so the view copied into both lambdas stays
    // valid even after the client gives up. The response declares the full length. The first
    // provider call writes half; the next, at offset half the size, returns false and drops the
    // connection.
    const auto bytes = server_.keep(publish_package());
    offer("0.15.0", key_->sign(package_file()), "broken.tar.gz");
    server_.set_package_handler("broken.tar.gz", [bytes](httplib::Response& res) {
        res.set_content_provider(bytes.size(), "application/octet-stream",
                                 [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) return false;  // drop the connection
                                     sink.write(bytes.data(), bytes.size() / 2);
                                     return true;
                                 });
    });
    const auto u = updater();
    const auto update = u.check({});
    ASSERT_TRUE(update.has_value());
    Recorded recorded;
    EXPECT_THROW(u.download(*update, recorded.sink()), UpdateError);
    ASSERT_FALSE(recorded.events.empty());
    // Started had already announced the full length before the transfer broke, and Finished never
    // came.
    EXPECT_EQ(recorded.events.front().content_length, bytes.size());
    EXPECT_NE(recorded.events.back().kind, DownloadEvent::Kind::Finished);
    expect_nothing_installed();
}

TEST_F(UpdaterFlow, AnUnknownLengthIsStartedWithoutOne) {
    const auto bytes = server_.keep(publish_package());
    offer("0.15.0", key_->sign(package_file()), "chunked.tar.gz");
    // A chunked response has no Content-Length, so Started carries a null contentLength; the
    // provider writes every byte in one call and then ends the stream.
    server_.set_package_handler("chunked.tar.gz", [bytes](httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [bytes](size_t, httplib::DataSink& sink) {
                                             sink.write(bytes.data(), bytes.size());
                                             sink.done();
                                             return true;
                                         });
    });
    const auto u = updater();
    Recorded recorded;
    auto package = u.download(*u.check({}), recorded.sink());
    EXPECT_EQ(recorded.events.front().to_json(),
              (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
    EXPECT_EQ(recorded.progress_total(), bytes.size());
    u.install(std::move(package));
    EXPECT_EQ(installed_version(), "0.15.0\n");
}

// Signatures that cannot be ours end the update before the package is asked
// for: the package here never ends, so a download that began would show.
class ForeignSignature : public RefusedUpdate {};

// Reuses RefusedUpdate's fixture and Refusal rows. No package request and no events show that the
// signature was judged before the package was asked for.
TEST_P(ForeignSignature, NothingIsDownloaded) {
    GetParam().publish(*this);
    Recorded recorded;
    const auto error = download_error(updater(), recorded);
    EXPECT_EQ(error.rfind(GetParam().message, 0), 0u) << error;
    EXPECT_EQ(server_.package_requests(), 0);
    EXPECT_TRUE(recorded.events.empty());
    expect_nothing_installed();
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, ForeignSignature,
    ::testing::Values(Refusal{"AnotherKey",
                              [](RefusedUpdate& flow) {
                                  flow.publish_package();
                                  flow.offer("0.15.0", flow.other().sign(flow.package_file()));
                                  flow.serve_without_end("vaskor-client-0.15.0.tar.gz");
                              },
                              "the update was signed with key "},
                      Refusal{"GarbageBase64",
                              [](RefusedUpdate& flow) {
                                  // 300 bytes with no line break, Base64-encoded: decoding works,
                                  // but the text is one line where four are expected.
                                  flow.offer_raw("0.15.0", base64_encode(std::string(300, '\x5a')));
                                  flow.serve_without_end("vaskor-client-0.15.0.tar.gz");
                              },
                              "the update signature is malformed: expected 4 lines, found 1"},
                      Refusal{"NotBase64",
                              [](RefusedUpdate& flow) {
                                  // '!' is not a Base64 character, so the field fails before it is
                                  // split into lines.
                                  flow.offer_raw("0.15.0", "garbage!signature");
                                  flow.serve_without_end("vaskor-client-0.15.0.tar.gz");
                              },
                              "the update signature is malformed: not valid Base64"},
                      // Our key id in front of a signature that our key did not make.
                      Refusal{"OurKeyIdForged",
                              [](RefusedUpdate& flow) {
                                  flow.publish_package();
                                  const auto ours = flow.trusted().sign(flow.package_file());
                                  const auto theirs = flow.other().sign(flow.package_file());
                                  const auto line = [](const std::string& text, int n) {
                                      std::size_t begin = 0;
                                      for (int i = 0; i < n; ++i)
                                          begin = text.find('\n', begin) + 1;
                                      return text.substr(begin, text.find('\n', begin) - begin);
                                  };
                                  // A decoded minisign signature line starts with a 2-byte
                                  // algorithm id and an 8-byte key id. Copying our key id over
                                  // bytes 2 to 9 of the other key's signature gets it past the
                                  // key-id check. Verification then fails at the trusted comment's
                                  // signature, still before any download.
                                  auto raw = base64_decode(line(theirs, 1)).value();
                                  const auto our_id =
                                      base64_decode(line(ours, 1)).value().substr(2, 8);
                                  raw.replace(2, 8, our_id);
                                  flow.offer("0.15.0", line(theirs, 0) + "\n" + base64_encode(raw) +
                                                           "\n" + line(theirs, 2) + "\n" +
                                                           line(theirs, 3) + "\n");
                                  flow.serve_without_end("vaskor-client-0.15.0.tar.gz");
                              },
                              "the signature of the update's trusted comment is invalid"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A package larger than the limit, said or sent, stops there with the limit
// named, and what was written is removed.
struct OversizedPackage {
    const char* name;
    // Installs the handler for large.tar.gz.
    std::function<void(httplib::Response&)> serve;
    // Whether bytes arrive (and are shown) before the download stops.
    bool bytes_arrive;
};

class TooLargePackage : public UpdaterFlow,
                        public ::testing::WithParamInterface<OversizedPackage> {};

// 1 MiB, the 1048576 bytes the error message names.
constexpr std::uint64_t kSmallLimit = 1024 * 1024;

TEST_P(TooLargePackage, StopsAtTheLimit) {
    // Honestly signed by our key: only the size ends the download.
    publish_package();
    offer("0.15.0", key_->sign(package_file()), "large.tar.gz");
    server_.set_package_handler("large.tar.gz", GetParam().serve);
    Recorded recorded;
    EXPECT_EQ(download_error(updater({}, kSmallLimit), recorded),
              "the update package is larger than the limit of 1048576 bytes");
    // Progress never reports more than the limit. A stream without end delivers over half the
    // limit before it is cut, while a declared Content-Length over the limit is refused before any
    // event. Both make exactly one package request.
    EXPECT_LE(recorded.progress_total(), kSmallLimit);
    if (GetParam().bytes_arrive) {
        EXPECT_GT(recorded.progress_total(), kSmallLimit / 2);
    } else {
        EXPECT_TRUE(recorded.events.empty());
    }
    EXPECT_EQ(server_.package_requests(), 1);
    expect_nothing_installed();
}

INSTANTIATE_TEST_SUITE_P(
    Packages, TooLargePackage,
    ::testing::Values(OversizedPackage{"WithoutEnd", serve_endless, true},
                      OversizedPackage{"SaidTooLarge",
                                       [](httplib::Response& res) {
                                           // Declares kSmallLimit + 1 = 1048577 bytes and serves
                                           // zeros for each piece asked for.
                                           res.set_content_provider(
                                               kSmallLimit + 1, "application/octet-stream",
                                               [](size_t, size_t length, httplib::DataSink& sink) {
                                                   const std::string zeros(length, '\0');
                                                   return sink.write(zeros.data(), zeros.size());
                                               });
                                       },
                                       false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UpdaterFlow, APackageOfExactlyTheLimitIsInstalled) {
    const auto bytes = publish_package();
    offer("0.15.0", key_->sign(package_file()));
    // The limit equals this package's own size, so the limit is inclusive: a package of exactly
    // that many bytes installs.
    const auto u = updater({}, bytes.size());
    u.install(u.download(*u.check({}), nullptr));
    EXPECT_EQ(installed_version(), "0.15.0\n");
}

// Release notes reach the page cut to kMaxOfferedNotes bytes at a
// character's start, in the body and in the raw document; the rest of the
// document is handed over as it came.
struct NotesCase {
    const char* name;
    std::string notes;
    std::string offered;
    friend void PrintTo(const NotesCase& c, std::ostream* out) { *out << c.name; }
};

class OfferedNotes : public ::testing::TestWithParam<NotesCase> {};

// Needs no fixture or server: the release document is parsed directly and the Update is built from
// its fields with the running version 0.14.1.
TEST_P(OfferedNotes, AreCutToTheLimit) {
    const auto& c = GetParam();
    const nlohmann::json document{
        {"version", "0.15.0"},
        {"notes", c.notes},
        {"date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", "https://u.example/p.tar.gz"}, {"signature", "s"}}}}}};
    const auto release = ReleaseDocument::parse(document.dump());
    const Update update{
        release.version, parse_version("0.14.1"), release.date, release.notes, release.raw, {}};
    const auto offer = update.offer_json();
    // The notes are cut the same way in body and in rawJson, and every other member equals the
    // document. Because the notes appear twice in the dump, each at most kMaxOfferedNotes bytes,
    // 1024 bytes are left for the rest.
    EXPECT_EQ(offer["body"].get<std::string>(), c.offered);
    EXPECT_EQ(offer["rawJson"]["notes"].get<std::string>(), c.offered);
    auto rest = offer["rawJson"];
    rest.erase("notes");
    auto expected = document;
    expected.erase("notes");
    EXPECT_EQ(rest, expected);
    // The offer as the page receives it stays small whatever the notes were.
    EXPECT_LT(offer.dump().size(), 2 * kMaxOfferedNotes + 1024);
}

// Repeats piece until there are at least bytes, then cuts to exactly bytes, which could split a
// multi-byte piece; the counts used below are whole multiples of 3.
std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out.substr(0, bytes);
}

// In WithinACharacter the input holds kMaxOfferedNotes / 3 + 2 whole characters, past the limit,
// and the expected text is the limit rounded down to a multiple of 3. With a limit of 10 it would
// keep 9 bytes, three characters, and drop the fourth, which crosses the limit.
INSTANTIATE_TEST_SUITE_P(
    Notes, OfferedNotes,
    ::testing::Values(NotesCase{"Short", "Faster downloads", "Faster downloads"},
                      NotesCase{"None", "", ""},
                      NotesCase{"AtTheLimit", std::string(kMaxOfferedNotes, 'a'),
                                std::string(kMaxOfferedNotes, 'a')},
                      NotesCase{"OneOver", std::string(kMaxOfferedNotes + 1, 'a'),
                                std::string(kMaxOfferedNotes, 'a')},
                      // Three-byte characters: the limit falls inside one, which is left out whole.
                      NotesCase{"WithinACharacter",
                                repeated("\u20ac", (kMaxOfferedNotes / 3 + 2) * 3),
                                repeated("\u20ac", kMaxOfferedNotes - kMaxOfferedNotes % 3)},
                      NotesCase{"EightMegabytes", std::string(8 * 1024 * 1024, 'n'),
                                std::string(kMaxOfferedNotes, 'n')}),
    [](const ::testing::TestParamInfo<NotesCase>& notes) { return std::string(notes.param.name); });

}  // namespace
}  // namespace vaskor::updater
