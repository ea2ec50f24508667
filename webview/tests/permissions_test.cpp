/*
 * Tests how plugin:<name>|<command> keys are split and how PermissionCheck decides. A command is
 * granted to a window only when some capability lists both the window's label and the exact key;
 * the label can match exactly or through a pattern such as tool-*. check returns an empty Status
 * when the call is allowed, and otherwise an error whose message contains the key.
 */
#include "webview/permissions.hpp"

#include <gtest/gtest.h>

namespace webview {
namespace {

struct KeyCase {
    const char* key;
    bool valid;
    const char* plugin;
    const char* command;
};

class PluginKeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PluginKeyCases, Splits) {
    const auto& c = GetParam();
    PluginCommand out;
    // parse_plugin_command returns whether the key is valid; out is only checked when it is.
    ASSERT_EQ(parse_plugin_command(c.key, out), c.valid) << c.key;
    if (c.valid) {
        EXPECT_EQ(out.plugin, c.plugin);
        EXPECT_EQ(out.command, c.command);
    }
}

// The plugin: prefix is case-sensitive, both parts must be non-empty, and exactly one | may
// appear.
INSTANTIATE_TEST_SUITE_P(
    Keys, PluginKeyCases,
    ::testing::Values(KeyCase{"plugin:fs|read_text_file", true, "fs", "read_text_file"},
                      KeyCase{"plugin:window|set_title", true, "window", "set_title"},
                      KeyCase{"download", false, "", ""}, KeyCase{"plugin:fs", false, "", ""},
                      KeyCase{"plugin:|exists", false, "", ""},
                      KeyCase{"plugin:fs|", false, "", ""}, KeyCase{"plugin:fs|a|b", false, "", ""},
                      KeyCase{"Plugin:fs|exists", false, "", ""}));

struct CheckCase {
    const char* key;
    const char* window;
    bool allowed;
};

class PermissionCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PermissionCases, GrantsOnlyListedCommandsToListedWindows) {
    // One capability grants two keys to the main window only.
    const PermissionCheck check(
        {Capability{"default", {"main"}, {"plugin:fs|read_text_file", "plugin:window|set_title"}}});
    const auto& c = GetParam();
    const Status status = check.check(c.key, c.window);
    // An engaged Status means refusal, so a call is allowed exactly when the Status is empty.
    EXPECT_EQ(!status.has_value(), c.allowed) << c.key << " in " << c.window;
    if (status) {
        EXPECT_NE(status->message.find(c.key), std::string::npos);
    }
}

// Matching is exact: a label with an extra suffix such as main2 is refused, as are a trailing
// space and an upper-cased plugin name.
INSTANTIATE_TEST_SUITE_P(Calls, PermissionCases,
                         ::testing::Values(CheckCase{"plugin:fs|read_text_file", "main", true},
                                           CheckCase{"plugin:window|set_title", "main", true},
                                           CheckCase{"plugin:fs|read_text_file", "other", false},
                                           CheckCase{"plugin:fs|read_text_file", "main2", false},
                                           CheckCase{"plugin:fs|remove", "main", false},
                                           CheckCase{"plugin:window|close", "main", false},
                                           CheckCase{"plugin:window|set_size", "main", false},
                                           CheckCase{"plugin:fs|read_text_file ", "main", false},
                                           CheckCase{"plugin:FS|read_text_file", "main", false}));

TEST(PermissionCheckTest, WindowPatternsMatchLabels) {
    const PermissionCheck check({Capability{"c", {"tool-*"}, {"plugin:app|version"}}});
    EXPECT_FALSE(check.check("plugin:app|version", "tool-1").has_value());
    EXPECT_TRUE(check.check("plugin:app|version", "main").has_value());
}

TEST(PermissionCheckTest, NoCapabilityRefusesEverything) {
    // With no capabilities at all, every check refuses.
    const PermissionCheck check({});
    EXPECT_TRUE(check.check("plugin:app|version", "main").has_value());
}

}  // namespace
}  // namespace webview
