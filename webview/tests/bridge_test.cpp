/*
 * Tests the message bridge between page script and native code. parse_bridge_call accepts only a
 * JSON object with a positive integer id and a non-empty cmd. When args is not an object, or holds
 * a NUL in any string or key, it still yields the call with args_error set, and args is an object
 * either way. The script builders write ids, values and names as JSON inside JavaScript text, with
 * '<' escaped.
 */
#include "bridge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace webview {
namespace {

struct MessageCase {
    const char* name;
    const char* message;
    bool ok;
};

class BridgeMessageCases : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BridgeMessageCases, Parses) {
    const auto& c = GetParam();
    EXPECT_EQ(parse_bridge_call(c.message).has_value(), c.ok) << c.message;
}

// The id must be a positive JSON number, so 0, -3 and the string "1" fail, as does a top-level
// array. Args that are missing, null or a list still parse; a list only gains an error.
INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeMessageCases,
    ::testing::Values(MessageCase{"full", R"({"id":1,"cmd":"print","args":{"message":"x"}})", true},
                      MessageCase{"no_args", R"({"id":2,"cmd":"print"})", true},
                      MessageCase{"null_args", R"({"id":2,"cmd":"print","args":null})", true},
                      MessageCase{"array_args", R"({"id":2,"cmd":"print","args":[1]})", true},
                      MessageCase{"zero_id", R"({"id":0,"cmd":"print"})", false},
                      MessageCase{"negative_id", R"({"id":-3,"cmd":"print"})", false},
                      MessageCase{"text_id", R"({"id":"1","cmd":"print"})", false},
                      MessageCase{"no_cmd", R"({"id":1})", false},
                      MessageCase{"empty_cmd", R"({"id":1,"cmd":""})", false},
                      MessageCase{"not_json", "print", false},
                      MessageCase{"array", "[1,2]", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BridgeTest, CallKeepsItsParts) {
    auto call = parse_bridge_call(R"({"id":42,"cmd":"plugin:fs|exists","args":{"path":"a"}})");
    ASSERT_TRUE(call);
    // The id is unsigned, and cmd is kept verbatim, ':' and '|' included.
    EXPECT_EQ(call->id, 42u);
    EXPECT_EQ(call->command, "plugin:fs|exists");
    EXPECT_EQ(call->args, (nlohmann::json{{"path", "a"}}));
}

struct ArgsCase {
    const char* name;
    const char* args;  // JSON text of the message's "args"; empty: none
    // No value means the args are accepted.
    std::optional<std::string> error;
};

class BridgeArgsCases : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(BridgeArgsCases, ArgumentsThatAreNoObjectMakeACallWithAnError) {
    const auto& c = GetParam();
    std::string message = R"({"id":4,"cmd":"print")";
    // An empty args text leaves the key out altogether, which is a different message from
    // "args":null.
    if (*c.args != '\0') message += std::string(R"(,"args":)") + c.args;
    message += "}";
    auto call = parse_bridge_call(message);
    ASSERT_TRUE(call) << message;
    EXPECT_EQ(call->id, 4u);
    // Whether or not args_error is set, the call carries an object in args.
    EXPECT_EQ(call->args_error, c.error);
    EXPECT_TRUE(call->args.is_object());
}

// Error texts name the JSON type in plain words. A NUL is located by a path of dotted keys and
// [index] steps, with a NUL inside a key shown as \0, and by its byte offset in that string:
// "/tmp/target" is 11 bytes, so the NUL after it is at byte 11. The last case is an escaped
// backslash followed by the letters u0000, not a NUL.
INSTANTIATE_TEST_SUITE_P(
    Args, BridgeArgsCases,
    ::testing::Values(
        ArgsCase{"object", R"({"msg":"x"})", std::nullopt}, ArgsCase{"none", "", std::nullopt},
        ArgsCase{"null", "null", std::nullopt},
        ArgsCase{"text", R"("x")",
                 "invalid args for command `print`: expected a JSON object, found a string"},
        ArgsCase{"list", "[1,2]",
                 "invalid args for command `print`: expected a JSON object, found a list"},
        ArgsCase{"number", "5",
                 "invalid args for command `print`: expected a JSON object, found a number"},
        ArgsCase{"boolean", "true",
                 "invalid args for command `print`: expected a JSON object, found a boolean"},
        // A NUL would cut a path short where the system reads it: refused
        // wherever it is, with where it is.
        ArgsCase{"nul_in_text", R"({"msg":"/tmp/target\u0000.out"})",
                 "invalid args `msg` for command `print`: the text holds a NUL character at "
                 "byte 11"},
        ArgsCase{"nul_nested", R"({"a":"x","options":{"baseDir":"AppData","path":"\u0000"}})",
                 "invalid args `options.path` for command `print`: the text holds a NUL "
                 "character at byte 0"},
        ArgsCase{"nul_in_list", R"({"paths":["a","b\u0000"]})",
                 "invalid args `paths[1]` for command `print`: the text holds a NUL character "
                 "at byte 1"},
        ArgsCase{"nul_in_name", R"({"o":{"k\u0000":1}})",
                 "invalid args `o.k\\0` for command `print`: the text holds a NUL character "
                 "at byte 1"},
        ArgsCase{"escaped_backslash_zero", R"({"msg":"C:\\u0000"})", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BridgeTest, PageTokenIsKeptAndOptional) {
    EXPECT_EQ(parse_bridge_call(R"({"id":1,"cmd":"print","page":"k1"})")->page, "k1");
    // A message without page keeps an empty token.
    EXPECT_EQ(parse_bridge_call(R"({"id":1,"cmd":"print"})")->page, "");
}

TEST(BridgeTest, ScriptLiteralCannotCloseAScriptElementAndKeepsInvalidUtf8Safe) {
    const std::string literal = to_script_literal(nlohmann::json("</script><b>\xff"));
    // The literal has no '<' at all, so it cannot hold "</script>". It still parses back as JSON;
    // only the first nine characters are compared, leaving open how the 0xff byte comes back.
    EXPECT_EQ(literal.find('<'), std::string::npos);
    const auto back = nlohmann::json::parse(literal);
    EXPECT_EQ(back.get<std::string>().substr(0, 9), "</script>");
}

TEST(BridgeTest, AnswerScriptCarriesIdOutcomeAndValue) {
    // The arguments go in the order id, success flag, value as JSON, page token. The && guard
    // makes the script do nothing when the bridge object is missing on window.
    EXPECT_EQ(answer_script(5, "p1", Answer{true, {{"a", 1}}}),
              R"(window.__VASKOR__&&window.__VASKOR__.__answer(5,true,{"a":1},"p1"))");
    EXPECT_EQ(
        answer_script(6, "p2", Answer{false, "Command x not found"}),
        R"(window.__VASKOR__&&window.__VASKOR__.__answer(6,false,"Command x not found","p2"))");
}

TEST(BridgeTest, GuardedScriptRunsOnlyInTheOrigin) {
    EXPECT_EQ(origin_guarded_script("vaskor://localhost", "f()"),
              R"(location.origin==="vaskor://localhost"&&f())");
    EXPECT_EQ(origin_guarded_script("http://x</script>", "f()"),
              R"(location.origin==="http://x\u003c/script>"&&f())");
}

TEST(BridgeTest, EventScriptQuotesTheName) {
    // The event name is passed as a JSON string, followed by its payload.
    EXPECT_EQ(event_script("download-progress", {{"x", 1}}),
              R"(window.__VASKOR__&&window.__VASKOR__.__event("download-progress",{"x":1}))");
}

}  // namespace
}  // namespace webview
