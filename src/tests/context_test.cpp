/*
 * Checks the context built by build_context against fixed expectations. These cover the package
 * and window settings, the updater plugin and its minisign key, icons, the exact set of 130
 * granted commands and how the permission check applies them, the file scope, and the embedded
 * pages. For the pages it checks the modulepreload order and the classic hand-over script. Small
 * helpers decode Base64 and fetch embedded asset text by key.
 */
#include "app/context.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "webview/permissions.hpp"

namespace vaskor {
namespace {

TEST(ContextTest, PackageAndWindow) {
    // Each test builds its own context, so no test depends on state left by another.
    const auto c = build_context();
    EXPECT_EQ(c.package.product_name, "Vaskor Client");
    EXPECT_EQ(c.package.identifier, "com.vaskor.client");
    EXPECT_EQ(c.package.version, "0.14.1");
    EXPECT_EQ(c.package.package_name, "vaskor-client");
    EXPECT_EQ(c.package.description, "Vaskor Client");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_FALSE(w.create);
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.width, 1600);
    EXPECT_EQ(w.height, 1000);
    EXPECT_EQ(w.title, "Vaskor Client");
    EXPECT_FALSE(w.drag_drop_enabled);
    EXPECT_FALSE(w.user_agent.has_value());
    EXPECT_TRUE(w.resizable && w.decorations && w.visible && w.focus);
    EXPECT_FALSE(w.center || w.fullscreen || w.maximized || w.transparent || w.always_on_top);
    EXPECT_FALSE(c.csp.has_value());
    EXPECT_TRUE(c.global_api);
}

TEST(ContextTest, UpdaterSettings) {
    const auto c = build_context();
    const auto& u = c.plugins.at("updater");
    ASSERT_EQ(u.at("endpoints").size(), 1u);
    // Only the path template is checked, so the host part of the endpoint can change without
    // failing the test.
    const std::string endpoint = u.at("endpoints")[0];
    EXPECT_NE(endpoint.find("/client/releases/{{target}}/{{arch}}/{{current_version}}"),
              std::string::npos);
    EXPECT_EQ(u.at("windows").at("installMode"), "passive");
    EXPECT_TRUE(u.at("pubkey").is_string());
}

// Base64 text to bytes; none when the text is not Base64.
std::optional<std::string> from_base64(const std::string& text) {
    // Base64 needs whole four-character groups; the check also guarantees at least four
    // characters, which keeps text.end() - 2 below in range.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // Every four characters decode to three bytes, so this is the largest possible output size.
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so the '=' characters in the last two places
    // are subtracted. For example, "TWE=" returns 3, one '=' is found, and the output is resized
    // to 2 bytes.
    const auto padding = static_cast<std::size_t>(std::count(text.end() - 2, text.end(), '='));
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

// The key is a minisign public-key file: an untrusted comment naming the key
// id, then the Ed25519 key ("Ed", the key id, 32 bytes of key) in Base64.
TEST(ContextTest, UpdaterKeyIsAMinisignPublicKeyFile) {
    const std::string pubkey = build_context().plugins.at("updater").at("pubkey");
    // 152 Base64 characters decode to 114 bytes of key file.
    EXPECT_EQ(pubkey.size(), 152u);
    const auto file = from_base64(pubkey);
    ASSERT_TRUE(file.has_value()) << pubkey;
    // The greedy [^\n]* backtracks, so group 1 takes the last 16 hex digits before the newline,
    // and group 2 takes the Base64 key line.
    const std::regex form("untrusted comment: [^\n]*([0-9A-F]{16})\n([A-Za-z0-9+/]+=*)\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(*file, parts, form)) << *file;
    const auto key = from_base64(parts[2]);
    ASSERT_TRUE(key.has_value()) << parts[2];
    // 42 bytes is 2 for "Ed", 8 for the key id and 32 for the key.
    ASSERT_EQ(key->size(), 42u);
    EXPECT_EQ(key->substr(0, 2), "Ed");
    std::string key_id;  // stored little-endian, named in upper-case hex
    // Bytes 2 to 9 hold the key id. Reading them from 9 down to 2 turns the little-endian bytes
    // into the most-significant-first hex the comment line uses.
    for (std::size_t i = 9; i >= 2; --i) {
        key_id += fmt::format("{:02X}", static_cast<unsigned char>((*key)[i]));
    }
    EXPECT_EQ(key_id, parts[1]);
}

TEST(ContextTest, IconsInOrder) {
    const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png",
                                            "icons/128x128@2x.png", "icons/icon.icns",
                                            "icons/icon.ico"};
    EXPECT_EQ(build_context().icons, icons);
}

TEST(ContextTest, ExactlyThe130CommandsForMainOnly) {
    const auto c = build_context();
    ASSERT_EQ(c.capabilities.size(), 1u);
    EXPECT_EQ(c.capabilities[0].windows, std::vector<std::string>{"main"});
    const auto& p = c.capabilities[0].permissions;
    EXPECT_EQ(p.size(), 130u);
    // The set is as large as the vector only when no key repeats.
    EXPECT_EQ(std::set<std::string>(p.begin(), p.end()).size(), 130u) << "duplicates";
    std::map<std::string, int> per_plugin;
    for (const auto& key : p) {
        webview::PluginCommand pc;
        // Each key must split into a plugin and a command. The expected counts below add up to
        // 130, matching the size check.
        ASSERT_TRUE(webview::parse_plugin_command(key, pc)) << key;
        ++per_plugin[pc.plugin];
    }
    const std::map<std::string, int> expected = {
        {"app", 8},   {"dialog", 3},        {"event", 4},   {"fs", 11},     {"image", 5},
        {"menu", 22}, {"notification", 17}, {"path", 8},    {"process", 2}, {"resources", 1},
        {"tray", 12}, {"updater", 4},       {"webview", 4}, {"window", 29}};
    EXPECT_EQ(per_plugin, expected);
}

struct Grant {
    const char* key;
    const char* window;
    bool allowed;
};

class MainWindowGrants : public ::testing::TestWithParam<Grant> {};

TEST_P(MainWindowGrants, FollowTheTable) {
    // The check is built from the same capabilities the app ships with.
    const webview::PermissionCheck check(build_context().capabilities);
    const auto& g = GetParam();
    // check returns an empty optional when the key is allowed, so its negation must equal the
    // table's answer. The last two rows show that other windows are refused and that labels are
    // matched case-sensitively.
    EXPECT_EQ(!check.check(g.key, g.window).has_value(), g.allowed) << g.key << " in " << g.window;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowGrants,
    ::testing::Values(
        Grant{"plugin:fs|read_text_file", "main", true},
        Grant{"plugin:fs|write_text_file", "main", true},
        Grant{"plugin:window|set_title", "main", true}, Grant{"plugin:window|title", "main", true},
        Grant{"plugin:updater|download_and_install", "main", true},
        Grant{"plugin:notification|request_permission", "main", true},
        Grant{"plugin:menu|popup", "main", true}, Grant{"plugin:process|restart", "main", true},
        Grant{"plugin:dialog|message", "main", true}, Grant{"plugin:fs|remove", "main", false},
        Grant{"plugin:fs|rename", "main", false}, Grant{"plugin:window|set_size", "main", false},
        Grant{"plugin:window|close", "main", false}, Grant{"plugin:window|maximize", "main", false},
        Grant{"plugin:window|set_fullscreen", "main", false},
        Grant{"plugin:dialog|ask", "main", false}, Grant{"plugin:shell|open", "main", false},
        Grant{"plugin:fs|read_text_file", "console", false},
        Grant{"plugin:app|version", "Main", false}));

TEST(ContextTest, FileScopeAllowsTheAppFoldersInOrderAndDeniesTheWebViewFolder) {
    const auto c = build_context();
    const std::vector<std::string> allow = {
        "$APPLOCALDATA/*", "$APPCONFIG",   "$APPDATA",      "$APPLOCALDATA",
        "$APPCACHE",       "$APPLOG",      "$APPCONFIG",    "$APPCONFIG/**",
        "$APPDATA",        "$APPDATA/**",  "$APPLOCALDATA", "$APPLOCALDATA/**",
        "$APPCACHE",       "$APPCACHE/**", "$APPLOG",       "$APPLOG/**"};
    // The whole vectors are compared, so both order and repeated entries must match.
    EXPECT_EQ(c.fs_scope.allow, allow);
    EXPECT_EQ(c.fs_scope.deny, std::vector<std::string>{"$APPLOCALDATA/EBWebView/**"});
}

TEST(ContextTest, EmbedsTheBuiltPages) {
    const auto c = build_context();
    std::set<std::string> keys;
    for (const auto& a : c.assets) keys.insert(std::string(a.key));
    EXPECT_TRUE(keys.contains("/index.html"));
    EXPECT_TRUE(keys.contains("/console.html"));
    const auto has = [&](const std::string& prefix, const std::string& suffix) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
            // Bundled files carry a suffix after the name, so the key must start with
            // "/assets/<name>-" and end with the expected extension.
            return k.rfind("/assets/" + prefix + "-", 0) == 0 && k.ends_with(suffix);
        });
    };
    EXPECT_TRUE(has("main", ".js"));
    EXPECT_TRUE(has("console", ".js"));
    EXPECT_TRUE(has("interfaceSwitch", ".js"));
    EXPECT_TRUE(has("icon", ".ico"));
    EXPECT_TRUE(has("manifest", ".webmanifest"));
    for (const auto& a : c.assets) {
        if (a.key == "/index.html") {
            // The asset bytes are copied as characters so the HTML can be searched as text.
            const std::string html(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size());
            EXPECT_NE(html.find("<title>Vaskor Client</title>"), std::string::npos);
            EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
        }
    }
}

// The text of the embedded asset under `key`, or none.
std::optional<std::string> asset_text(const webview::Context& c, const std::string& key) {
    // Linear scan that returns the first asset with an equal key.
    for (const auto& a : c.assets) {
        if (a.key == key) {
            return std::string(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size());
        }
    }
    return std::nullopt;
}

struct Page {
    const char* key;
    const char* entry;  // name of the page's own module
    // the chunks the page preloads after the runtime, in order
    std::vector<std::string> shared;
};

// Lets gtest name a failing parameter by its page key.
void PrintTo(const Page& page, std::ostream* out) {
    *out << page.key;
}

class PagePreloads : public ::testing::TestWithParam<Page> {};

// Each page preloads the bundler's runtime, which its own module imports,
// and then the shared chunks it imports: the classic page only the part of
// the core its entry needs before it loads the classic interface.
TEST_P(PagePreloads, TheRuntimeThenTheSharedChunks) {
    const auto c = build_context();
    const auto html = asset_text(c, GetParam().key);
    ASSERT_TRUE(html.has_value());
    // Captures the href of each modulepreload link in document order; other attributes may come
    // before href inside the tag.
    const std::regex preload(R"re(<link rel="modulepreload"[^>]*href="([^"]+)")re");
    std::vector<std::string> hrefs;
    for (auto it = std::sregex_iterator(html->begin(), html->end(), preload);
         it != std::sregex_iterator(); ++it) {
        hrefs.push_back((*it)[1]);
    }
    const auto& shared = GetParam().shared;
    // One runtime plus the shared chunks: 2 links for index.html and 3 for console.html.
    ASSERT_EQ(hrefs.size(), 1 + shared.size()) << *html;
    const std::regex runtime_name(R"(/assets/[A-Za-z]+-[A-Za-z0-9_-]+\.js)");
    EXPECT_TRUE(std::regex_match(hrefs[0], runtime_name)) << hrefs[0];
    // The runtime name fits the generic pattern, but it must be neither the interfaceSwitch chunk
    // nor the page's own entry module.
    EXPECT_NE(hrefs[0].rfind("/assets/interfaceSwitch-", 0), 0u) << hrefs[0];
    EXPECT_NE(hrefs[0].rfind(std::string("/assets/") + GetParam().entry + "-", 0), 0u) << hrefs[0];
    EXPECT_TRUE(asset_text(c, hrefs[0]).has_value()) << hrefs[0];
    for (std::size_t i = 0; i < shared.size(); ++i) {
        EXPECT_TRUE(std::regex_match(hrefs[i + 1],
                                     std::regex("/assets/" + shared[i] + R"(-[A-Za-z0-9_-]+\.js)")))
            << hrefs[i + 1];
        EXPECT_TRUE(asset_text(c, hrefs[i + 1]).has_value()) << hrefs[i + 1];
    }

    const std::regex entry_script(R"re(<script type="module"[^>]*src="([^"]+)")re");
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(*html, entry, entry_script)) << *html;
    // The first module script must be the page's entry chunk.
    EXPECT_EQ(std::string(entry[1]).rfind(std::string("/assets/") + GetParam().entry + "-", 0), 0u);
    const auto entry_module = asset_text(c, entry[1]);
    ASSERT_TRUE(entry_module.has_value()) << entry[1];
    const std::string runtime_file = hrefs[0].substr(hrefs[0].rfind('/') + 1);
    EXPECT_NE(entry_module->find("./" + runtime_file), std::string::npos)
        << GetParam().entry << " does not import " << runtime_file;
}

// A start with the console as the preferred view goes on to console.html
// from the classic page's first script, which the page runs before it has
// read its stylesheet and modules: a classic script (no type, not deferred),
// after the content security policy, importing nothing. The console page has
// none.
TEST(ContextTest, TheClassicPageHandsOverFirst) {
    const auto c = build_context();
    const auto html = asset_text(c, "/index.html");
    ASSERT_TRUE(html.has_value());
    // Matches the first script tag in the page and captures its attributes.
    const std::regex first_script(R"re(<script([^>]*)>)re");
    std::smatch script;
    ASSERT_TRUE(std::regex_search(*html, script, first_script)) << *html;
    const std::regex hand_over(R"re( src="(/assets/handOver-[A-Za-z0-9_-]+\.js)")re");
    std::smatch src;
    const std::string attributes = script[1];
    // regex_match over the full attribute text allows only a single src attribute, so the script
    // has no type, defer or async.
    ASSERT_TRUE(std::regex_match(attributes, src, hand_over)) << attributes;
    // The tag's offset is used to order it against the policy and the links that must come later.
    const auto at = static_cast<std::size_t>(script.position(0));
    const auto policy = html->find("<meta http-equiv=\"Content-Security-Policy\"");
    ASSERT_NE(policy, std::string::npos);
    // The content security policy must come before the hand-over script.
    EXPECT_LT(policy, at);
    for (const char* later : {"<link rel=\"stylesheet\"", "<link rel=\"modulepreload\""}) {
        const auto found = html->find(later);
        ASSERT_NE(found, std::string::npos) << later;
        EXPECT_GT(found, at) << later;
    }
    const auto code = asset_text(c, src[1]);
    ASSERT_TRUE(code.has_value()) << src[1];
    EXPECT_NE(code->find("/console.html"), std::string::npos);
    // A classic script cannot use module syntax, so any import or export keyword fails the test.
    EXPECT_FALSE(std::regex_search(*code, std::regex(R"(\b(import|export)\b)"))) << *code;

    const auto console_html = asset_text(c, "/console.html");
    ASSERT_TRUE(console_html.has_value());
    // The console page must not refer to the hand-over script at all.
    EXPECT_EQ(console_html->find("handOver"), std::string::npos);
}

// The name generator uses the entry, so the tests are named main and console.
INSTANTIATE_TEST_SUITE_P(
    Pages, PagePreloads,
    ::testing::Values(Page{"/index.html", "main", {"interfaceSwitch"}},
                      Page{"/console.html", "console", {"interfaceSwitch", "shared"}}),
    [](const ::testing::TestParamInfo<Page>& page) { return std::string(page.param.entry); });

}  // namespace
}  // namespace vaskor
