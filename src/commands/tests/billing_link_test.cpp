// The billing links against a stand-in service on 127.0.0.1: each link is
// asked for with the session's bearer, its redirect handed to the desktop
// unfollowed, a PDF written to a file that the desktop opens.

#include "commands/billing_link.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "command_test_support.hpp"

namespace vaskor::commands {
namespace {

using testing::FakeHost;
using ::testing::HasSubstr;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A minimal PDF body; the written invoice file is compared with it byte for byte.
constexpr std::string_view kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n";

// An HTTP server on a free loopback port that answers the billing links with fixed redirects, a
// PDF, HTML or a 401, and records each request it receives.
class BillingService {
  public:
    BillingService() {
        // The handler runs on the server's thread, so the record of requests is guarded by mutex_
        // and read back through seen().
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                // Each entry is the path followed by the Authorization header, so tests can check
                // which paths were asked for and with what bearer.
                seen_.push_back(req.path + " " + req.get_header_value("Authorization"));
            }
            const auto& p = req.path;
            // An absolute redirect to an outside https page.
            if (p == "/v5/orgs/1/billing/manage") {
                res.status = 302;
                res.set_header("Location", "https://billing.example/session/manage-1");
            } else if (p == "/v5/orgs/1/invoices/INV-7/pay") {
                // A relative Location, which the command is expected to resolve against the
                // service origin.
                res.status = 303;
                res.set_header("Location", "/provider/pay/INV-7");
            } else if (p == "/v5/orgs/1/invoices/INV-8/pay") {
                // A redirect to a plain http page on another host, which must be refused.
                res.status = 302;
                res.set_header("Location", "http://elsewhere.example/pay");
            } else if (p == "/v5/orgs/1/invoices/INV-7/pdf") {
                res.set_content(std::string(kPdf), "application/pdf");
            } else if (p == "/v5/orgs/1/invoices/INV-9/pdf") {
                // Neither a redirect nor a PDF, so the command must refuse it.
                res.set_content("<html>sign in</html>", "text/html");
            } else {
                // Any other path, including another org's, is answered as unauthorised.
                res.status = 401;
                res.set_content("unauthorised", "text/plain");
            }
        });
        // bind_to_any_port picks a free port and returns it for origin() to use.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen runs on its own thread, and the loop that follows waits until the server is
        // running, so the first request does not race its start.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    BillingService(const BillingService&) = delete;
    BillingService& operator=(const BillingService&) = delete;
    // stop must come first: the listening thread only returns once the server stops, so join would
    // otherwise wait forever.
    ~BillingService() {
        server_.stop();
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The links live under /v5, so origin() and base() differ only by that prefix.
    std::string base() const { return origin() + "/v5"; }
    std::vector<std::string> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
};

// Stands in for the desktop: the opener records each target instead of opening it, and it always
// succeeds. The lambda captures this, so an Opened must outlive the calls made through its opener.
struct Opened {
    std::vector<std::string> targets;
    DesktopOpener opener() {
        return [this](const std::string& target) -> Result<void, std::string> {
            targets.push_back(target);
            return {};
        };
    }
};

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BillingLink, OpensTheRedirectTargetsWithoutFollowingThemAndSendsTheBearerOnlyToTheService) {
    BillingService service;
    FakeHost host;
    host.install("session-token", service.base());
    struct Case {
        std::string path;
        std::string opened;
    };
    // The second case checks that a relative Location is joined to the service origin, not to the
    // requested link.
    const std::vector<Case> cases = {
        {"/orgs/1/billing/manage", "https://billing.example/session/manage-1"},
        {"/orgs/1/invoices/INV-7/pay", service.origin() + "/provider/pay/INV-7"},
    };
    for (const auto& c : cases) {
        Opened opened;
        auto result = open_billing_link(host, service.base() + c.path, opened.opener());
        ASSERT_TRUE(result) << c.path << ": " << result.error();
        EXPECT_EQ(opened.targets, std::vector<std::string>{c.opened}) << c.path;
    }
    // Only the links themselves were asked for, never the pages they lead to.
    EXPECT_EQ(service.seen(),
              (std::vector<std::string>{"/v5/orgs/1/billing/manage Bearer session-token",
                                        "/v5/orgs/1/invoices/INV-7/pay Bearer session-token"}));
}

TEST(BillingLink, WritesAnInvoicePdfToATemporaryFileAndOpensIt) {
    BillingService service;
    FakeHost host;
    host.install("session-token", service.base());
    Opened opened;
    auto result =
        open_billing_link(host, service.base() + "/orgs/1/invoices/INV-7/pdf", opened.opener());
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(opened.targets.size(), 1U);
    const fs::path file = opened.targets[0];
    // The file is named after the invoice id taken from the link.
    EXPECT_EQ(file.filename(), "invoice-INV-7.pdf");
    EXPECT_EQ(file_text(file), kPdf);
    // The test removes the folder the command created for the file.
    fs::remove_all(file.parent_path());
}

TEST(BillingLink, RefusesWhatItCannotOpenWithTheReason) {
    BillingService service;
    FakeHost host;
    host.install("session-token", service.base());
    struct Case {
        std::string url;
        std::string error;
    };
    // The last two cases are refused before any request is sent: one names another host, and the
    // other a base that only shares the service's text as a prefix.
    const std::vector<Case> cases = {
        {service.base() + "/orgs/1/invoices/INV-8/pay",
         "The billing link led nowhere that can be opened: http://elsewhere.example/pay"},
        {service.base() + "/orgs/1/invoices/INV-9/pdf",
         "The billing link answered neither a redirect to a page nor a PDF"},
        {service.base() + "/orgs/2/billing/manage", "401"},
        {"http://elsewhere.example/v5/orgs/1/billing/manage", "Not a link of the service"},
        {service.base() + "-other/orgs/1/billing/manage", "Not a link of the service"},
    };
    for (const auto& c : cases) {
        Opened opened;
        auto result = open_billing_link(host, c.url, opened.opener());
        ASSERT_FALSE(result) << c.url;
        EXPECT_THAT(result.error(), HasSubstr(c.error)) << c.url;
        EXPECT_TRUE(opened.targets.empty()) << c.url;
    }
    // Every recorded request is under /v5/orgs/, which shows the -other base was never sent to the
    // server.
    for (const auto& seen : service.seen()) EXPECT_THAT(seen, HasSubstr("/v5/orgs/"));

    // A host with no client installed counts as signed out.
    FakeHost signed_out;
    Opened opened;
    auto result =
        open_billing_link(signed_out, service.base() + "/orgs/1/billing/manage", opened.opener());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Not signed in");
}

}  // namespace
}  // namespace vaskor::commands
