/*
 * Tests the embedded asset server: content_type_for picks a MIME type from the extension of a
 * path's last segment, and serve_asset looks a request path up in a list of embedded assets. A
 * found key gives 200, its type and a body pointing at the asset's own bytes; anything else gives
 * 404 and an empty body. An empty path or "/" stands for "/index.html", and a query or fragment is
 * dropped before lookup.
 */
#include "asset_server.hpp"

#include <gtest/gtest.h>

#include <array>

namespace webview {
namespace {

// These are static arrays: the serving test compares body.data() with kJs.data(), so these bytes
// must outlive every response that refers to them.
constexpr std::array<unsigned char, 5> kIndex{'<', 'h', 't', 'm', 'l'};
constexpr std::array<unsigned char, 3> kJs{'1', ';', '\n'};

std::vector<EmbeddedAsset> assets() {
    return {EmbeddedAsset{"/index.html", kIndex}, EmbeddedAsset{"/assets/main-abc.js", kJs}};
}

struct TypeCase {
    const char* path;
    const char* type;
};

class ContentTypeCases : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeCases, ByExtension) {
    EXPECT_EQ(content_type_for(GetParam().path), GetParam().type);
}

// A dot in a folder name is no extension, so "/assets/a.b/noext" falls back to
// application/octet-stream, like "/README".
INSTANTIATE_TEST_SUITE_P(
    Types, ContentTypeCases,
    ::testing::Values(TypeCase{"/index.html", "text/html; charset=utf-8"},
                      TypeCase{"/assets/main-x.js", "text/javascript; charset=utf-8"},
                      TypeCase{"/assets/main-x.css", "text/css; charset=utf-8"},
                      TypeCase{"/assets/zarnex.wasm", "application/wasm"},
                      TypeCase{"/assets/manifest-x.webmanifest", "application/manifest+json"},
                      TypeCase{"/assets/icon-x.ico", "image/vnd.microsoft.icon"},
                      TypeCase{"/assets/ms-symbollockup_signin_light-x.svg", "image/svg+xml"},
                      TypeCase{"/assets/a.b/noext", "application/octet-stream"},
                      TypeCase{"/README", "application/octet-stream"}));

TEST(AssetServerTest, ServesKnownKeysWithTheirBytes) {
    const auto r = serve_asset(assets(), "/assets/main-abc.js");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "text/javascript; charset=utf-8");
    ASSERT_EQ(r.body.size(), kJs.size());
    EXPECT_EQ(r.body.data(), kJs.data());
}

TEST(AssetServerTest, RootAndQueryMapToTheKey) {
    EXPECT_EQ(serve_asset(assets(), "/").status, 200);
    EXPECT_EQ(serve_asset(assets(), "").body.size(), kIndex.size());
    EXPECT_EQ(serve_asset(assets(), "/index.html?x=1#top").status, 200);
}

TEST(AssetServerTest, UnknownKeysAre404) {
    // Keys match exactly: there is no prefix match, no leading slash is added and no ".." is
    // folded away.
    for (const char* path :
         {"/missing.js", "/assets/main-abd.js", "/index.htm", "index.html", "/../index.html"}) {
        const auto r = serve_asset(assets(), path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_TRUE(r.body.empty());
    }
}

}  // namespace
}  // namespace webview
