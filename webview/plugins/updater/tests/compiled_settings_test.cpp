#include "updater/compiled_settings.hpp"

#include <gtest/gtest.h>

#include "updater/endpoint.hpp"
#include "updater/minisign.hpp"
#include "updater/updater.hpp"

namespace vaskor::updater {
namespace {

// The built-in settings must be usable as they are: a release endpoint with
// nothing but the three placeholders, and a minisign public key.
TEST(CompiledInSettings, AreValidUpdaterSettings) {
    const auto settings = UpdaterSettings::from_json(compiled_in_settings());
    ASSERT_EQ(settings.endpoints.size(), 1u);
    const auto url = fill_endpoint(settings.endpoints[0], "linux", "x86_64", "0.14.1");
    EXPECT_EQ(url.rfind("http", 0), 0u) << url;
    const std::string path = "/client/releases/linux/x86_64/0.14.1";
    ASSERT_GE(url.size(), path.size());
    EXPECT_EQ(url.substr(url.size() - path.size()), path) << url;
    EXPECT_NO_THROW(MinisignPublicKey::from_config(settings.pubkey));
    EXPECT_EQ(settings.pubkey.size(), 152u);
}

}  // namespace
}  // namespace vaskor::updater
