/*
 * Tests the shared session holder. It starts with no client, and store_session installs a client
 * for the token and reports success. A later sign-in replaces the client but leaves copies already
 * taken unchanged, and concurrent replace and read calls only ever see whole clients.
 */
#include "app/app_state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace vaskor {
namespace {

TEST(AppStateTest, StartsWithoutClient) {
    AppState state;
    EXPECT_FALSE(current_client(state).has_value());
}

TEST(AppStateTest, StoreSessionInstallsAClientWithTheDefaultBaseEvenWhenTheEnvironmentSetsOne) {
    ::setenv("VK_BASE_URL", "http://127.0.0.1:9/v5", 1);
    AppState state;
    testing::internal::CaptureStderr();
    const auto response = store_session(state, "tok-1");
    const std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("VK_BASE_URL");
    // On success store_session writes exactly this one line to standard error, so capture has to
    // start before the call.
    EXPECT_EQ(err, "login succeeded\n");
    EXPECT_TRUE(response.success);
    ASSERT_TRUE(response.data.has_value());
    EXPECT_EQ(response.data->token, "tok-1");
    EXPECT_FALSE(response.error.has_value());
    const auto client = current_client(state);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->credentials().token, "tok-1");
    // The VK_BASE_URL set above has no effect, because the client always takes default_api_base.
    EXPECT_EQ(client->base_url(), default_api_base());
}

TEST(AppStateTest, DefaultApiBaseIsHttpsEndingInV5WithoutSlash) {
    const std::string base = default_api_base();
    // rfind with position 0 returns 0 only when the string starts with the prefix.
    EXPECT_EQ(base.rfind("https://", 0), 0u) << base;
    EXPECT_TRUE(base.ends_with("/v5")) << base;
}

TEST(AppStateTest, SecondSignInReplacesTheClientButEarlierCopiesKeepTheirs) {
    AppState state;
    testing::internal::CaptureStderr();
    store_session(state, "first");
    const auto copy = current_client(state);
    store_session(state, "second");
    // The captured text is thrown away; capturing only keeps the two login lines out of the test
    // log.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->credentials().token, "first");
    EXPECT_EQ(current_client(state)->credentials().token, "second");
}

TEST(AppStateTest, ConcurrentReadersAndWritersSeeWholeClients) {
    AppState state;
    state.replace(client_for("t0"));
    std::vector<std::thread> threads;
    std::atomic<bool> bad{false};
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 200; ++i) state.replace(client_for("t" + std::to_string(w)));
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto c = current_client(state);
                // Every writer token is "t" plus one digit, so a whole client always has a
                // two-character token. Any other length, or a different base, would mean a reader
                // saw a half-replaced client.
                if (!c || c->credentials().token.size() != 2 || c->base_url() != default_api_base())
                    bad = true;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(bad);
}

}  // namespace
}  // namespace vaskor
