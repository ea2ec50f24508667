/*
 * Tests open_browser and to_wide_string. The fixture puts a shell script named xdg-open first on
 * PATH, and the script writes each argument it receives on its own line, so a test can read back
 * exactly what the URL handler was given. Other tests point PATH at an empty place to get the
 * not-found error, or feed UTF-8 text to the UTF-16 conversion.
 */
#include "auth/open_browser.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vaskor::auth {
namespace {

namespace fs = std::filesystem;

// Puts a stand-in "xdg-open" first on PATH that records its arguments, one
// per line, in a file.
class FakeUrlHandler : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name holds the process id and the test name, so parallel runs and
        // successive tests do not share a record file.
        dir_ = fs::temp_directory_path() /
               ("vaskor-open-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        record_ = dir_ / "args";
        const fs::path script = dir_ / "xdg-open";
        // The script writes to a temporary file and then renames it, so the record file appears
        // only once it is complete and a reader never sees half of it.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                              << record_.string() << ".tmp\"\nmv \"" << record_.string()
                              << ".tmp\" \"" << record_.string() << "\"\n";
        // owner_all includes the execute bit, without which the PATH lookup would pass over the
        // script.
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(dir_);
    }

    std::vector<std::string> recorded_arguments() {
        // The record file is polled for: up to 500 tries 10 ms apart, about five seconds; if it
        // never appears, the list comes back empty and the comparison fails.
        for (int attempt = 0; attempt < 500 && !fs::exists(record_); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path dir_;
    fs::path record_;
    std::string old_path_;
};

TEST_F(FakeUrlHandler, HandsTheUrlOverAsOneArgumentWithoutAShell) {
    // The URL is full of shell syntax; getting it back as one unchanged argument, with no file
    // named pwned or y made in the working directory, shows no shell read it.
    const std::string url =
        "https://127.0.0.1:9/login?a=1&b=$(touch pwned)`id`;echo x|cat>y 'q' \"d\"";
    auto opened = open_browser(url);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(*opened);
    EXPECT_EQ(recorded_arguments(), std::vector<std::string>{url});
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("y"));
}

TEST(OpenBrowser, FailsWhenNoUrlHandlerExists) {
    const char* path = std::getenv("PATH");
    // PATH is restored before any assertion, since a failed ASSERT returns at once and would leave
    // the process without its PATH.
    const std::string old_path = path ? path : "";
    ::setenv("PATH", "/nonexistent-vaskor-dir", 1);
    auto opened = open_browser("https://127.0.0.1:9/");
    ::setenv("PATH", old_path.c_str(), 1);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, IoErrorKind::NotFound);
    EXPECT_EQ(opened.error().message, "No such file or directory (os error 2)");
}

struct WideCase {
    std::string text;
    std::vector<char16_t> expected;
};

// Names the case in test listings.
void PrintTo(const WideCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class ToWideString : public ::testing::TestWithParam<WideCase> {};

// The expected vectors end in 0 because the result carries its own terminating NUL, so the empty
// string gives a vector of one element.
TEST_P(ToWideString, EncodesUtf16WithATerminatingNul) {
    auto wide = to_wide_string(GetParam().text);
    ASSERT_TRUE(wide) << wide.error().message;
    EXPECT_EQ(*wide, GetParam().expected);
}

// Each multi-byte UTF-8 sequence becomes one UTF-16 unit, and the four-byte sequence becomes a
// surrogate pair.
INSTANTIATE_TEST_SUITE_P(Cases, ToWideString,
                         ::testing::Values(WideCase{"open", {u'o', u'p', u'e', u'n', 0}},
                                           WideCase{"", {0}},
                                           WideCase{"\xC3\xA9\xE2\x82\xAC", {0x00E9, 0x20AC, 0}},
                                           WideCase{"\xF0\x9F\x98\x80", {0xD83D, 0xDE00, 0}}));

TEST(ToWideString, RefusesATextHoldingNul) {
    // The length 10 is passed so the embedded NUL is kept; built from the literal alone, the
    // string would stop at it.
    auto wide = to_wide_string(std::string("http://a\0b", 10));
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().kind, IoErrorKind::InvalidInput);
    EXPECT_EQ(wide.error().message, "strings passed to WinAPI cannot contain NULs");
}

}  // namespace
}  // namespace vaskor::auth
