/*
 * Tests the Responder, the single-use answer handle a command handler receives, first on its own
 * with a Recorder as its sink and then through a HeadlessApp, where a page message runs the
 * handler and the answer comes back to the page as a script. The unit tests check these rules: the
 * first answer wins, copies share one call, dropping the last unanswered copy rejects the call
 * with kUnansweredText, and racing threads produce exactly one answer. The bridge tests add the
 * runtime's rules. Answers are delivered only when pump() runs the main loop, and they carry the
 * call's page token. Bad arguments and messages with a wrong key never reach the handler. An
 * answer or channel message is withheld once the window shows another document. JSON text is
 * passed on in its own member order, and text that is not JSON is refused.
 */
#include "webview/responder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_context.hpp"
#include "webview/channel.hpp"
#include "webview/testing/headless_app.hpp"

namespace webview {
namespace {

// Collects every answer a Responder hands to its sink. The mutex lets the racing worker threads
// push at the same time. The sink captures this, so the Recorder must outlive each Responder built
// on it, which is why each test declares it first.
struct Recorder {
    std::mutex mutex;
    std::vector<Answer> answers;
    Responder::Sink sink() {
        return [this](Answer a) {
            std::lock_guard lock(mutex);
            answers.push_back(std::move(a));
        };
    }
};

// resolve and reject return true only for the one call that actually sent the answer. Here
// resolve(1) wins, so resolve(2) and reject("late") return false and record nothing.
TEST(ResponderTest, FirstAnswerWinsLaterOnesAreIgnored) {
    Recorder rec;
    Responder r(rec.sink(), "cmd");
    EXPECT_TRUE(r.resolve(1));
    EXPECT_FALSE(r.resolve(2));
    EXPECT_FALSE(r.reject("late"));
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_TRUE(rec.answers[0].ok);
    EXPECT_EQ(rec.answers[0].value, 1);
}

// The rejection text arrives as a JSON string value with ok false, not as raw text.
TEST(ResponderTest, RejectionCarriesAJsonString) {
    Recorder rec;
    Responder(rec.sink(), "cmd").reject("Command x not found");
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_FALSE(rec.answers[0].ok);
    EXPECT_EQ(rec.answers[0].value, nlohmann::json("Command x not found"));
}

// b is a copy of a, and answering through b marks a as answered too. So a.resolve is refused and
// only one answer is recorded.
TEST(ResponderTest, CopiesShareOneCall) {
    Recorder rec;
    Responder a(rec.sink(), "cmd");
    Responder b = a;
    EXPECT_TRUE(b.reject("e"));
    EXPECT_TRUE(a.answered());
    EXPECT_FALSE(a.resolve(nullptr));
    EXPECT_EQ(rec.answers.size(), 1u);
}

// Destroying b in the inner scope sends nothing because a still lives. Only when a, the last copy,
// goes out of scope is the unanswered rejection sent, and only once.
TEST(ResponderTest, DroppedUnansweredRejectsOnceAfterLastCopy) {
    Recorder rec;
    {
        Responder a(rec.sink(), "cmd");
        { Responder b = a; }
        EXPECT_TRUE(rec.answers.empty());
    }
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_FALSE(rec.answers[0].ok);
    EXPECT_EQ(rec.answers[0].value, nlohmann::json(kUnansweredText));
}

// The temporary is destroyed at the end of the full expression, after resolve. Since it was
// already answered, its destruction adds no rejection.
TEST(ResponderTest, AnsweredThenDroppedSendsNothingMore) {
    Recorder rec;
    { Responder(rec.sink(), "cmd").resolve("x"); }
    EXPECT_EQ(rec.answers.size(), 1u);
}

// Fifty rounds of eight threads racing resolve() give an interleaving fault more chances to show.
// wins counts the true returns and must be exactly 1 in every round.
TEST(ResponderTest, RacingThreadsProduceExactlyOneAnswer) {
    for (int round = 0; round < 50; ++round) {
        Recorder rec;
        Responder r(rec.sink(), "cmd");
        std::atomic<int> wins{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&, i] {
                if (r.resolve(i)) ++wins;
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(wins.load(), 1);
        EXPECT_EQ(rec.answers.size(), 1u);
    }
}

// Through the runtime: the page sees exactly one answer, delivered on the
// main loop even when a worker answers.
class BridgeAnswerTest : public ::testing::Test {
  protected:
    // Each HeadlessApp here is built from this context, with the same package identifier that
    // dirs_under puts in its folder names.
    static Context context() {
        Context c;
        c.package.identifier = "com.vaskor.client";
        return c;
    }
};

// The reject after resolve is ignored. The later pump() shows that no second answer was queued for
// the main loop either.
TEST_F(BridgeAnswerTest, HandlerAnsweringTwiceGivesThePageOneAnswer) {
    testing::HeadlessApp app(context(), [](Builder& b) {
        b.invoke_handler([](Invocation inv) {
            inv.responder.resolve("first");
            inv.responder.reject("second");
        });
    });
    ASSERT_TRUE(app.built()) << app.build_error();
    auto answer = app.call("print", {{"message", "hi"}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, "first");
    app.pump();
    EXPECT_EQ(app.answers().size(), 1u);
}

// The handler takes the Invocation by value and returns without answering. Its last Responder copy
// is dropped, so the page gets kUnansweredText.
TEST_F(BridgeAnswerTest, HandlerDroppingTheCallRejectsIt) {
    testing::HeadlessApp app(context(), [](Builder& b) { b.invoke_handler([](Invocation) {}); });
    auto answer = app.call("print");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, kUnansweredText);
}

TEST_F(BridgeAnswerTest, WorkerAnswerArrivesThroughTheMainLoop) {
    std::thread worker;
    std::atomic<bool> answered{false};
    testing::HeadlessApp app(context(), [&](Builder& b) {
        b.invoke_handler([&](Invocation inv) {
            // The worker holds a copy of the responder, which keeps the call open after the
            // handler has returned. The thread is joined before the app is destroyed.
            worker = std::thread([r = inv.responder, &answered] {
                r.resolve(nlohmann::json{{"done", true}});
                answered = true;
            });
        });
    });
    // The message is fed straight to the platform hook and carries the window's bridge key. The
    // key tests show that without the key no handler runs.
    const nlohmann::json message{{"id", 7}, {"cmd", "download"}, {"key", app.bridge_key()}};
    app.platform().hooks.on_message("main", message.dump());
    worker.join();
    ASSERT_TRUE(answered);
    // resolve has already returned on the worker, yet the page has no answer until pump() runs the
    // main loop.
    EXPECT_TRUE(app.answers().empty()) << "answered before the main loop ran";
    app.pump();
    const auto answers = app.answers();
    ASSERT_EQ(answers.size(), 1u);
    // first is the message id, 7 here, which pairs the answer with its call.
    EXPECT_EQ(answers[0].first, 7u);
    EXPECT_EQ(answers[0].second.value, (nlohmann::json{{"done", true}}));
}

TEST_F(BridgeAnswerTest, AnswerCarriesThePageLoadTokenOfTheCall) {
    testing::HeadlessApp app(context(), [](Builder& b) {
        b.invoke_handler([](Invocation inv) { inv.responder.resolve(1); });
    });
    // The page token "load-A" travels with the call and comes back as the last argument of the
    // answer script: __answer(3,true,1,"load-A") for id 3, ok, value 1.
    const nlohmann::json message{
        {"id", 3}, {"cmd", "print"}, {"page", "load-A"}, {"key", app.bridge_key()}};
    app.platform().hooks.on_message("main", message.dump());
    app.pump();
    ASSERT_FALSE(app.platform().scripts.empty());
    EXPECT_TRUE(app.platform().scripts.back().ends_with(R"(__answer(3,true,1,"load-A"))"))
        << app.platform().scripts.back();
}

// A call whose arguments are not an object is answered with an error at
// once; no handler or plug-in runs.
struct BadArgsCase {
    const char* name;
    const char* command;
    // The non-object value passed as the call's arguments.
    nlohmann::json args;
    // The exact rejection text the page must receive.
    const char* error;
};

class BridgeBadArgsCases : public BridgeAnswerTest,
                           public ::testing::WithParamInterface<BadArgsCase> {};

TEST_P(BridgeBadArgsCases, AreRejectedWithAClearText) {
    const auto& c = GetParam();
    int calls = 0;
    Context ctx = context();
    // Grants window "main" the plug-in command used by the third case.
    ctx.capabilities = {Capability{"default", {"main"}, {"plugin:app|version"}}};
    testing::HeadlessApp app(ctx, [&](Builder& b) {
        b.invoke_handler([&](Invocation inv) {
            ++calls;
            inv.responder.resolve(nullptr);
        });
    });
    auto answer = app.call(c.command, c.args);
    ASSERT_TRUE(answer) << "the call was never answered";
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, c.error);
    // calls stays 0 because the handler never ran for a rejected call.
    EXPECT_EQ(calls, 0);
    app.pump();
    EXPECT_EQ(app.answers().size(), 1u);
}

// The last argument names each instance after its case, for example .../text, .../list,
// .../plugin_command.
INSTANTIATE_TEST_SUITE_P(
    BadArgs, BridgeBadArgsCases,
    ::testing::Values(
        BadArgsCase{"text", "print", "x",
                    "invalid args for command `print`: expected a JSON object, found a string"},
        BadArgsCase{"list", "print", nlohmann::json::array({1, 2}),
                    "invalid args for command `print`: expected a JSON object, found a list"},
        BadArgsCase{"plugin_command", "plugin:app|version", 7,
                    "invalid args for command `plugin:app|version`: expected a JSON object, "
                    "found a number"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A call still in flight when its window shows another document: its
// answer, its channel's messages and later events reach only a document they
// are meant for. The page-side token check never comes into it: nothing is
// run in the new document at all.
struct InFlightCase {
    const char* name;
    // When set, this is the document the window navigates to while the call is still in flight.
    std::optional<std::string> then_shows;  // none: the page stays
    bool answered;                          // the answer and the channel message
    // Whether the event emitted afterwards reaches a page.
    bool events;
};

class BridgeInFlightCases : public BridgeAnswerTest,
                            public ::testing::WithParamInterface<InFlightCase> {};

// The handler keeps the Responder and a Channel built from the onEvent argument, whose __channel
// id 4 and __page "load-A" tie it to the calling page. After the first pump() the handler has
// returned but the call is still unanswered.
TEST_P(BridgeInFlightCases, ReachOnlyThePageThatMadeTheCall) {
    const auto& c = GetParam();
    std::optional<Responder> held;
    std::optional<Channel> channel;
    testing::HeadlessApp app(context(), [&](Builder& b) {
        b.invoke_handler([&](Invocation inv) {
            channel = Channel::from_arg(inv.app, inv.window_label, inv.args, "onEvent");
            held = inv.responder;
        });
    });
    const nlohmann::json message{{"id", 9},
                                 {"cmd", "get_file"},
                                 {"args", {{"onEvent", {{"__channel", 4}, {"__page", "load-A"}}}}},
                                 {"page", "load-A"},
                                 {"key", app.bridge_key()}};
    app.platform().hooks.on_message("main", message.dump());
    app.pump();
    ASSERT_TRUE(held && channel);
    if (c.then_shows) app.navigate(*c.then_shows);
    // send, resolve and emit return true in every case, even when nothing will reach the page.
    EXPECT_TRUE(channel->send("progress"));
    EXPECT_TRUE(held->resolve("the file"));
    EXPECT_TRUE(app.handle().emit("download-progress", 1));
    app.pump();
    EXPECT_EQ(app.answers().size(), c.answered ? 1u : 0u);
    EXPECT_EQ(app.platform().channel_messages[4].size(), c.answered ? 1u : 0u);
    EXPECT_EQ(app.platform().events.size(), c.events ? 1u : 0u);
    // Counts scripts carrying either an answer or a channel message. When the page stays there are
    // 2: one __answer and one __channel.
    std::size_t scripts = 0;
    for (const auto& script : app.platform().scripts) {
        scripts += script.find("__answer") != std::string::npos ||
                   script.find("__channel") != std::string::npos;
        // and even then only where the document is still of the app's origin
        EXPECT_TRUE(script.starts_with(R"(location.origin==="vaskor://localhost"&&)")) << script;
    }
    EXPECT_EQ(scripts, c.answered ? 2u : 0u);
}

// Only the app's own other page still receives events. The answer and channel message go to no
// document except the caller's.
INSTANTIATE_TEST_SUITE_P(
    InFlight, BridgeInFlightCases,
    ::testing::Values(
        InFlightCase{"page_stays", std::nullopt, true, true},
        InFlightCase{"other_site", std::string("https://evil.example/index.html"), false, false},
        InFlightCase{"our_other_page", std::string("vaskor://localhost/console.html"), false, true},
        InFlightCase{"blank", std::string("about:blank"), false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct KeyCase {
    const char* name;
    // The value "-" means the key member is left out of the message entirely.
    std::optional<std::string> key;  // none: the window's own key
    bool handled;
};

class BridgeKeyCases : public BridgeAnswerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BridgeKeyCases, OnlyMessagesWithTheWindowsKeyReachCommands) {
    int calls = 0;
    testing::HeadlessApp app(context(), [&](Builder& b) {
        b.invoke_handler([&](Invocation inv) {
            ++calls;
            inv.responder.resolve(nullptr);
        });
    });
    nlohmann::json message{{"id", 1}, {"cmd", "print"}};
    const auto& c = GetParam();
    const std::string key = c.key.value_or(app.bridge_key());
    if (key != "-") message["key"] = key;
    app.platform().raw_on_message("main", message.dump());
    app.pump();
    EXPECT_EQ(calls, c.handled ? 1 : 0);
    EXPECT_EQ(app.answers().size(), c.handled ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BridgeKeyCases,
    ::testing::Values(KeyCase{"own_key", std::nullopt, true},
                      KeyCase{"no_key", std::string("-"), false},
                      KeyCase{"empty_key", std::string(""), false},
                      KeyCase{"wrong_key", std::string("0123456789abcdef0123456789abcdef"), false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(BridgeAnswerTest, EachWindowHasItsOwnRandomKey) {
    testing::HeadlessApp app(context());
    WindowConfig other;
    other.label = "other";
    // build() returns an empty optional when the window was built. The new window is the last one
    // the platform records.
    ASSERT_FALSE(WindowBuilder(app.handle(), other).build().has_value());
    EXPECT_EQ(app.bridge_key("main").size(), 32u);
    EXPECT_NE(app.bridge_key("main"), app.bridge_key("other"));
    // The "other" window's own key is embedded in its init script.
    EXPECT_NE(app.platform().windows.back().init_script.find(app.bridge_key("other")),
              std::string::npos);
}

// JSON text given to resolve_text() / emit_text() reaches the page as
// written: members in their own order, not sorted.
struct TextCase {
    const char* name;
    // JSON text that is handed over as written, never re-serialised.
    const char* text;
};

class BridgeTextCases : public BridgeAnswerTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(BridgeTextCases, PageReceivesAnswerTextWithItsMemberOrder) {
    const std::string text = GetParam().text;
    std::thread worker;
    testing::HeadlessApp app(context(), [&](Builder& b) {
        b.invoke_handler([&](Invocation inv) {
            // text is captured by value because the thread may outlive this stack frame's use of
            // it.
            worker = std::thread([r = inv.responder, text] { r.resolve_text(text); });
        });
    });
    const nlohmann::json message{{"id", 4}, {"cmd", "vk_login"}, {"key", app.bridge_key()}};
    app.platform().hooks.on_message("main", message.dump());
    worker.join();
    app.pump();
    const auto answers = app.answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].second.ok);
    // value_text is compared exactly. A sorting serialiser would put "data" before "success" in
    // the first case and fail the test.
    EXPECT_EQ(answers[0].second.value_text, text);
}

TEST_P(BridgeTextCases, PageReceivesEventTextWithItsMemberOrder) {
    const std::string text = GetParam().text;
    testing::HeadlessApp app(context());
    ASSERT_TRUE(app.handle().emit_text("download-progress", text));
    app.pump();
    const auto& events = app.platform().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "download-progress");
    EXPECT_EQ(events[0].payload_text, text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BridgeTextCases,
    ::testing::Values(
        TextCase{"unsorted_members", R"({"success":false,"data":null,"error":{"id":"x"}})"},
        TextCase{
            "nested_objects",
            R"({"Download":{"transaction_id":"t1","current_bytes":5,"total_bytes":10,"rate_bytes":2}})"},
        TextCase{"markup_in_strings", R"({"z":"</script>","a":[1,{"y":2,"b":3}]})"},
        TextCase{"scalar", R"("plain")"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The answer decodes back to the same array, yet the script holds no "</". So the text is escaped
// before it is embedded, and a page parsing it inside a script element cannot end that element
// early.
TEST_F(BridgeAnswerTest, AnswerTextIsKeptOutOfScriptElements) {
    testing::HeadlessApp app(context(), [](Builder& b) {
        b.invoke_handler([](Invocation inv) { inv.responder.resolve_text(R"(["</script>"])"); });
    });
    auto answer = app.call("print");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, nlohmann::json::array({"</script>"}));
    EXPECT_EQ(app.platform().scripts.back().find("</"), std::string::npos);
}

struct BadTextCase {
    const char* name;
    const char* text;
};

class BridgeBadTextCases : public BridgeAnswerTest,
                           public ::testing::WithParamInterface<BadTextCase> {};

// No case parses as exactly one JSON value. "1);alert(2" would otherwise close the __answer call
// early. The answer becomes kNotJsonText, emit_text returns false, and the script count stays the
// same after pump().
TEST_P(BridgeBadTextCases, TextThatIsNotJsonNeverReachesThePage) {
    const std::string text = GetParam().text;
    testing::HeadlessApp app(context(), [&](Builder& b) {
        b.invoke_handler([&](Invocation inv) { inv.responder.resolve_text(text); });
    });
    auto answer = app.call("print");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, kNotJsonText);
    const std::size_t scripts = app.platform().scripts.size();
    EXPECT_FALSE(app.handle().emit_text("download-progress", text));
    app.pump();
    EXPECT_EQ(app.platform().scripts.size(), scripts);
    EXPECT_TRUE(app.platform().events.empty());
}

INSTANTIATE_TEST_SUITE_P(BadTexts, BridgeBadTextCases,
                         ::testing::Values(BadTextCase{"empty", ""},
                                           BadTextCase{"script", "1);alert(2"},
                                           BadTextCase{"two_values", "1,2"},
                                           BadTextCase{"unclosed", R"({"a":1)"},
                                           BadTextCase{"invalid_utf8", "\"\xff\""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With no invoke_handler registered, every command is rejected as "Command <name> not found".
TEST_F(BridgeAnswerTest, WithoutHandlerCommandsAreNotFound) {
    testing::HeadlessApp app(context());
    auto answer = app.call("nope");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "Command nope not found");
}

// keep is destroyed during unwinding. The exception still yields exactly one failing answer, even
// after pump().
TEST_F(BridgeAnswerTest, ThrowingHandlerStillAnswersOnce) {
    testing::HeadlessApp app(context(), [](Builder& b) {
        b.invoke_handler([](Invocation inv) {
            Responder keep = inv.responder;
            (void)keep;
            throw std::runtime_error("boom");
        });
    });
    auto answer = app.call("print");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    app.pump();
    EXPECT_EQ(app.answers().size(), 1u);
}

}  // namespace
}  // namespace webview
