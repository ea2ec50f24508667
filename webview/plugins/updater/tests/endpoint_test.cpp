/*
 * Tests fill_endpoint's placeholder substitution and the build platform names. The cases show that
 * every {{target}}, {{arch}} and {{current_version}} is replaced, including repeated and adjacent
 * ones. The version is percent-encoded, and templates without placeholders pass through unchanged.
 * Templates with an unknown name, another spelling or an unclosed {{ must throw UpdateError.
 */
#include "updater/endpoint.hpp"

#include <gtest/gtest.h>

#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

struct EndpointCase {
    const char* url_template;
    const char* version;
    const char* expected;
};

class FillEndpoint : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(FillEndpoint, ReplacesEveryPlaceholder) {
    const auto& c = GetParam();
    EXPECT_EQ(fill_endpoint(c.url_template, "linux", "x86_64", c.version), c.expected);
}

// In the third case, '+' and '/' in the version become %2B and %2F, so the version stays inside
// one path segment.
INSTANTIATE_TEST_SUITE_P(
    Templates, FillEndpoint,
    ::testing::Values(
        EndpointCase{"https://h.example/client/releases/{{target}}/{{arch}}/{{current_version}}",
                     "0.14.1", "https://h.example/client/releases/linux/x86_64/0.14.1"},
        EndpointCase{"https://h.example/u?os={{target}}&v={{current_version}}&again={{target}}",
                     "0.14.1", "https://h.example/u?os=linux&v=0.14.1&again=linux"},
        EndpointCase{"https://h.example/{{current_version}}", "1.0.0-rc.1+build/7",
                     "https://h.example/1.0.0-rc.1%2Bbuild%2F7"},
        EndpointCase{"https://h.example/latest", "0.14.1", "https://h.example/latest"},
        EndpointCase{"https://h.example/{{arch}}{{target}}", "0.14.1",
                     "https://h.example/x86_64linux"}));

class UnknownPlaceholder : public ::testing::TestWithParam<const char*> {};

TEST_P(UnknownPlaceholder, IsRefusedRatherThanSent) {
    EXPECT_THROW(fill_endpoint(GetParam(), "linux", "x86_64", "0.14.1"), UpdateError);
}

INSTANTIATE_TEST_SUITE_P(Templates, UnknownPlaceholder,
                         ::testing::Values("https://h.example/{{version}}",
                                           "https://h.example/{{target}}/{{",
                                           "https://h.example/{{ target }}",
                                           "https://h.example/{{TARGET}}"));

TEST(BuildPlatform, NamesThisMachine) {
    // Expects the tests to run on Linux; arch is checked only on x86_64 and aarch64 builds.
    EXPECT_EQ(build_target(), "linux");
#if defined(__x86_64__)
    EXPECT_EQ(build_arch(), "x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(build_arch(), "aarch64");
#endif
}

}  // namespace
}  // namespace vaskor::updater
