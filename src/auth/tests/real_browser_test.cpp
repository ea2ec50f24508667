// The service sign-in with a real browser: headless Chromium opens a page
// that posts the callback form to the listener, as the service's sign-in
// page does after the user has signed in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "auth/authflow.hpp"
#include "test_browser.hpp"

// Passed to posix_spawn so the browser inherits this process's environment.
extern char** environ;

namespace vaskor::auth {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fixed path; the test skips when nothing executable is there.
constexpr const char* kChromium = "/usr/bin/chromium";

// A headless Chromium on one page, ended with the test.
class HeadlessChromium {
  public:
    HeadlessChromium(const fs::path& profile, const std::string& url) {
        std::vector<std::string> args = {kChromium,
                                         "--headless",
                                         "--no-sandbox",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profile.string(),
                                         url};
        std::vector<char*> argv;
        // argv points into the strings of args, which stay alive until posix_spawn returns.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The browser's output goes to /dev/null so it does not mix into the test's output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Its own process group, so the browser's helper processes end with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Process group 0 makes the browser lead a new group whose id is its own pid, which the
        // destructor signals as -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
        // On failure pid_ goes back to -1, so started() reports false and the destructor sends no
        // signal.
        if (posix_spawn(&pid_, kChromium, &actions, &attributes, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;
    ~HeadlessChromium() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::kill(-pid_, SIGKILL);  // helpers that outlived the browser
    }
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

TEST(RealBrowser, PostsTheCallbackFormThatEndsTheServiceSignIn) {
    if (::access(kChromium, X_OK) != 0) GTEST_SKIP() << "no Chromium on this machine";
    const fs::path folder =
        fs::temp_directory_path() / ("vaskor-real-browser-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Declared outside the open_browser callback so the browser outlives that call and can post
    // while browser_sign_in waits.
    std::unique_ptr<HeadlessChromium> browser;

    SignInSettings settings;
    settings.website_origin = "http://127.0.0.1:9";
    settings.pause_before_browser = 0ms;
    settings.browser_wait = 60s;
    // Instead of opening the sign-in URL, writes a page that submits a form to the URL's
    // redirect_uri with the URL's state as soon as it loads, and opens that page in the browser.
    settings.open_browser = [&](const std::string& url) -> Result<bool, IoError> {
        const auto query = testing::query_fields(url);
        const fs::path page = folder / "postback.html";
        // The &amp; in the token is an HTML entity the browser turns into &, and the browser
        // form-encodes the whole value; the expected token shows both steps undone.
        std::ofstream(page) << "<!doctype html><form id=f method=post action=\""
                            << query.at("redirect_uri")
                            << "\"><input type=hidden name=token value=\"tok+en&amp;=\xC3\xA9\">"
                            << "<input type=hidden name=state value=\"" << query.at("state")
                            << "\"></form>"
                            << "<script>document.getElementById('f').submit();</script>";
        browser = std::make_unique<HeadlessChromium>(folder / "profile", "file://" + page.string());
        // A failed spawn is reported as false.
        return browser->started();
    };
    auto token = browser_sign_in(settings);
    // The browser is stopped before its profile folder is removed.
    browser.reset();
    std::error_code ignored;  // leftovers in the temporary folder are harmless
    fs::remove_all(folder, ignored);
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "tok+en&=\xC3\xA9");
}

}  // namespace
}  // namespace vaskor::auth
