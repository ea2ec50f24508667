// The plug-ins as pages reach them: through the bridge, the permission
// check and the file scope, on the headless platform.

#include "webview/plugins.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "test_context.hpp"
#include "webview/testing/headless_app.hpp"

namespace webview {
namespace {

namespace fs = std::filesystem;

// Builds the context of the app under test: the package details the app plugin answers with, one
// capability for main, and the test file scope. plugin:image|new is granted although no image
// plugin is added, so a test can see the not-found answer. Keys such as fs|remove and window|close
// are absent, so they are refused.
Context plugin_context() {
    Context c;
    c.package = {"Vaskor Client", "com.vaskor.client", "0.14.1", "vaskor-client", "Vaskor Client"};
    c.capabilities = {Capability{"default",
                                 {"main"},
                                 {"plugin:fs|exists",
                                  "plugin:fs|mkdir",
                                  "plugin:fs|read_dir",
                                  "plugin:fs|read_file",
                                  "plugin:fs|read_text_file",
                                  "plugin:fs|read_text_file_lines",
                                  "plugin:fs|read_text_file_lines_next",
                                  "plugin:fs|open",
                                  "plugin:fs|write",
                                  "plugin:fs|write_file",
                                  "plugin:fs|write_text_file",
                                  "plugin:window|set_title",
                                  "plugin:window|title",
                                  "plugin:window|inner_size",
                                  "plugin:app|version",
                                  "plugin:app|name",
                                  "plugin:app|identifier",
                                  "plugin:app|bundle_type",
                                  "plugin:path|join",
                                  "plugin:path|normalize",
                                  "plugin:path|dirname",
                                  "plugin:path|extname",
                                  "plugin:path|basename",
                                  "plugin:path|is_absolute",
                                  "plugin:path|resolve_directory",
                                  "plugin:dialog|open",
                                  "plugin:dialog|message",
                                  "plugin:menu|new",
                                  "plugin:menu|popup",
                                  "plugin:menu|append",
                                  "plugin:menu|items",
                                  "plugin:event|listen",
                                  "plugin:event|emit",
                                  "plugin:process|exit",
                                  "plugin:image|new"}}};
    c.fs_scope = test::app_scope();
    return c;
}

class PluginsTest : public ::testing::Test {
  protected:
    // Each process gets its own root named after its id, and any leftovers under that root are
    // removed before use.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("plugins-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        dirs_ = test::dirs_under(root_);
        fs::create_directories(dirs_.webview_data());
        // A real file is placed in the web view's data folder, so the refusal tests have something
        // that could actually be read.
        std::ofstream(dirs_.webview_data() / "cookies.sqlite") << "secret";
        // Only the fs, process and dialog plugins are added here. The app, window, path, menu and
        // event commands below are still answered, while image is reported as not found.
        app_ = std::make_unique<testing::HeadlessApp>(
            plugin_context(),
            [](Builder& b) {
                b.plugin(fs_plugin());
                b.plugin(process_plugin());
                b.plugin(dialog_plugin());
            },
            dirs_);
        // A failed build stops the test here and shows the reason.
        ASSERT_TRUE(app_->built()) << app_->build_error();
    }
    void TearDown() override {
        // The app is destroyed before its folders are removed.
        app_.reset();
        fs::remove_all(root_);
    }

    // Sends cmd as if from the page of window and returns its answer. An unanswered call fails the
    // test and is replaced by a failed answer, so the caller can go on.
    testing::PageAnswer call(const std::string& cmd, const nlohmann::json& args,
                             const std::string& window = "main") {
        auto answer = app_->call(cmd, args, window);
        EXPECT_TRUE(answer.has_value()) << cmd << " was not answered";
        return answer.value_or(testing::PageAnswer{false, "no answer"});
    }

    fs::path root_;
    AppDirs dirs_;
    std::unique_ptr<testing::HeadlessApp> app_;
};

TEST_F(PluginsTest, AppDataFileRoundTripsThroughTheScope) {
    // baseDir makes a relative path resolve inside the app's local data folder.
    const nlohmann::json where{{"baseDir", "AppLocalData"}};
    auto w = call("plugin:fs|write_text_file",
                  {{"path", "localReps.json"}, {"data", "{\"A\": \"/x\"}"}, {"options", where}});
    ASSERT_TRUE(w.ok) << w.value;
    auto r = call("plugin:fs|read_text_file", {{"path", "localReps.json"}, {"options", where}});
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(r.value, "{\"A\": \"/x\"}");
    // replaced, not appended
    call("plugin:fs|write_text_file",
         {{"path", "localReps.json"}, {"data", "{}"}, {"options", where}});
    // A second write of shorter data must replace the file's contents, not add to them.
    EXPECT_EQ(
        call("plugin:fs|read_text_file", {{"path", "localReps.json"}, {"options", where}}).value,
        "{}");
    // no temporary file left behind
    std::size_t files = 0;
    // Exactly one regular file means the write left no temporary file beside the target.
    for (const auto& e : fs::directory_iterator(dirs_.local_data))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

struct RefusedCase {
    const char* name;
    const char* command;
    const char* path;  // relative to AppLocalData when base is set
    // False sends the path without options; only absolute paths are tested this way, since
    // relative paths without a base are refused anyway.
    bool with_base;
};

class RefusedPaths : public PluginsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPaths, AreOutsideTheScope) {
    const auto& c = GetParam();
    nlohmann::json args{{"path", c.path}, {"data", "x"}};
    if (c.with_base) args["options"] = {{"baseDir", "AppLocalData"}};
    auto a = call(c.command, args);
    EXPECT_FALSE(a.ok);
    // A refusal is recognised by the text forbidden path in the error.
    EXPECT_NE(a.value.get<std::string>().find("forbidden path"), std::string::npos) << a.value;
}

// Paths into the web view's data folder are refused even when reached from AppLocalData. So are ..
// steps that leave the scope or lead back into that folder, and absolute paths outside the scope,
// which take precedence over a given base.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPaths,
    ::testing::Values(
        RefusedCase{"read_webview_cookies", "plugin:fs|read_text_file", "EBWebView/cookies.sqlite",
                    true},
        RefusedCase{"write_into_webview", "plugin:fs|write_text_file", "EBWebView/x", true},
        RefusedCase{"list_webview", "plugin:fs|read_dir", "EBWebView", true},
        RefusedCase{"traversal", "plugin:fs|write_text_file", "../x", true},
        RefusedCase{"traversal_back_in", "plugin:fs|read_text_file",
                    "a/../../com.vaskor.client/EBWebView/cookies.sqlite", true},
        RefusedCase{"absolute_outside", "plugin:fs|read_text_file", "/etc/passwd", false},
        RefusedCase{"absolute_beats_base", "plugin:fs|read_text_file", "/etc/passwd", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A refused write must not create the file one level above the local data folder.
TEST_F(PluginsTest, RefusedWriteLeavesNoFile) {
    call("plugin:fs|write_text_file",
         {{"path", "../escaped.txt"}, {"data", "x"}, {"options", {{"baseDir", "AppLocalData"}}}});
    EXPECT_FALSE(fs::exists(dirs_.local_data.parent_path() / "escaped.txt"));
}

// Every command that creates or writes, aimed at a link in the scope whose
// target does not exist yet: outside the app folders, or in the web view's
// folder. The link is judged by its target: refused, nothing created there.
struct LinkWriteCase {
    const char* name;
    const char* command;
    const char* path;  // below AppLocalData; "notes.txt" is the link
    // Arguments besides path and baseDir; the test adds those two to a copy of this object.
    nlohmann::json extra;
};

class WritesThroughLinks : public PluginsTest,
                           public ::testing::WithParamInterface<std::tuple<LinkWriteCase, bool>> {};

TEST_P(WritesThroughLinks, AreRefusedAndCreateNothing) {
    // into_webview chooses whether the dangling link points into the web view's data folder or
    // into a folder outside the app folders.
    const auto& [c, into_webview] = GetParam();
    const fs::path folder = into_webview ? dirs_.webview_data() : root_ / "outside";
    fs::create_directories(folder);
    const fs::path target = folder / "planted.txt";
    const fs::path link = dirs_.local_data / "notes.txt";
    // The target does not exist, so any create that follows the link would make it appear.
    fs::create_symlink(target, link);
    nlohmann::json args = c.extra;
    args["path"] = c.path;
    args["options"]["baseDir"] = "AppLocalData";
    auto a = call(c.command, args);
    EXPECT_FALSE(a.ok) << a.value;
    // dump() lets the refusal text be searched whatever JSON type the error value has.
    EXPECT_NE(a.value.dump().find("forbidden path"), std::string::npos) << a.value;
    // The target stays absent, and the link itself is neither replaced nor removed.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(link));
}

// Every write command and open mode that can create a file, plus mkdir on the link and below it,
// each crossed with both link targets: 9 x 2 = 18 cases.
INSTANTIATE_TEST_SUITE_P(
    Commands, WritesThroughLinks,
    ::testing::Combine(
        ::testing::Values(
            LinkWriteCase{
                "write_text_file", "plugin:fs|write_text_file", "notes.txt", {{"data", "x"}}},
            LinkWriteCase{"write_text_file_append",
                          "plugin:fs|write_text_file",
                          "notes.txt",
                          {{"data", "x"}, {"options", {{"append", true}}}}},
            LinkWriteCase{"write_file",
                          "plugin:fs|write_file",
                          "notes.txt",
                          {{"data", nlohmann::json::array({120})}}},
            LinkWriteCase{
                "write_file_append",
                "plugin:fs|write_file",
                "notes.txt",
                {{"data", nlohmann::json::array({120})}, {"options", {{"append", true}}}}},
            LinkWriteCase{"open_create",
                          "plugin:fs|open",
                          "notes.txt",
                          {{"options", {{"write", true}, {"create", true}}}}},
            LinkWriteCase{"open_create_new",
                          "plugin:fs|open",
                          "notes.txt",
                          {{"options", {{"write", true}, {"createNew", true}}}}},
            LinkWriteCase{"open_append_create",
                          "plugin:fs|open",
                          "notes.txt",
                          {{"options", {{"append", true}, {"create", true}}}}},
            LinkWriteCase{"mkdir", "plugin:fs|mkdir", "notes.txt", nlohmann::json::object()},
            LinkWriteCase{"mkdir_below",
                          "plugin:fs|mkdir",
                          "notes.txt/sub",
                          {{"options", {{"recursive", true}}}}}),
        ::testing::Bool()),
    [](const auto& param_info) {
        // Case names read like write_file_outside or mkdir_below_into_webview.
        return std::string(std::get<0>(param_info.param).name) +
               (std::get<1>(param_info.param) ? "_into_webview" : "_outside");
    });

TEST_F(PluginsTest, WriteThroughALinkInTheScopeWritesItsTarget) {
    // The relative target real.txt resolves next to the link, so it stays inside the scope. The
    // write follows the link to real.txt and keeps the link in place.
    fs::create_symlink("real.txt", dirs_.local_data / "notes.txt");
    auto a =
        call("plugin:fs|write_text_file",
             {{"path", "notes.txt"}, {"data", "kept"}, {"options", {{"baseDir", "AppLocalData"}}}});
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_TRUE(fs::is_symlink(dirs_.local_data / "notes.txt"));
    std::ifstream in(dirs_.local_data / "real.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST_F(PluginsTest, ReadingAFolderIsRefusedWithTheSystemsReason) {
    const fs::path folder = dirs_.local_data / "models";
    fs::create_directories(folder);
    // Both read commands pass on the system's error text for a folder, preceded by the path as it
    // was given.
    for (const char* cmd : {"plugin:fs|read_file", "plugin:fs|read_text_file"}) {
        auto a = call(cmd, {{"path", folder.string()}});
        EXPECT_FALSE(a.ok) << cmd;
        EXPECT_EQ(a.value, "failed to read " + folder.string() + ": Is a directory") << cmd;
    }
}

TEST_F(PluginsTest, RelativePathWithoutBaseIsRefused) {
    // Without baseDir a relative path is refused, even for a command that only checks existence.
    auto a = call("plugin:fs|exists", {{"path", "localReps.json"}});
    EXPECT_FALSE(a.ok);
}

TEST_F(PluginsTest, CommandsOutsideThePermissionsAreRefusedBeforeThePlugin) {
    // None of these keys is in the capability, so the check refuses them with not allowed. This
    // includes shell, whose plugin is not added, so the check runs before any plugin lookup.
    for (const char* cmd : {"plugin:fs|remove", "plugin:window|set_size", "plugin:window|close",
                            "plugin:shell|open"}) {
        auto a = call(cmd, {{"path", (dirs_.local_data / "x").string()}});
        EXPECT_FALSE(a.ok) << cmd;
        EXPECT_NE(a.value.get<std::string>().find("not allowed"), std::string::npos) << cmd;
    }
}

TEST_F(PluginsTest, OtherWindowsAreRefused) {
    WindowConfig other;
    other.label = "other";
    // An empty result from build means the window was made.
    ASSERT_FALSE(WindowBuilder(app_->handle(), other).build().has_value());
    // The capability names only main, so a granted command is still refused in other.
    auto a = call("plugin:app|version", nlohmann::json::object(), "other");
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.value.get<std::string>().find("not allowed"), std::string::npos);
}

TEST_F(PluginsTest, AllowedCommandOfAMissingPluginIsNotFound) {
    // The key is granted, but no image plugin was added, so the answer names the missing plugin.
    auto a = call("plugin:image|new", nlohmann::json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, "plugin image not found");
}

TEST_F(PluginsTest, AppAnswersPackageInformation) {
    // The answers come from the package set in plugin_context.
    EXPECT_EQ(call("plugin:app|version", {}).value, "0.14.1");
    EXPECT_EQ(call("plugin:app|name", {}).value, "Vaskor Client");
    EXPECT_EQ(call("plugin:app|identifier", {}).value, "com.vaskor.client");
}

// A plain build is not a package: null. A package build answers its format
// ("deb"), the same text this file is compiled with.
TEST_F(PluginsTest, BundleTypeIsThePackageFormatTheProgramWasBuiltInto) {
    const std::string built = VASKOR_BUNDLE_TYPE;
    const auto a = call("plugin:app|bundle_type", {});
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_EQ(a.value, built.empty() ? nlohmann::json() : nlohmann::json(built));
}

TEST_F(PluginsTest, WindowTitleIsSetAndRead) {
    ASSERT_TRUE(call("plugin:window|set_title", {{"value", "Vaskor Client - 01234567"}}).ok);
    EXPECT_EQ(call("plugin:window|title", {}).value, "Vaskor Client - 01234567");
}

TEST_F(PluginsTest, MissingArgumentNamesTheKey) {
    // An empty object lacks value, and the error names both the key and the full command.
    auto a = call("plugin:window|set_title", nlohmann::json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(
        a.value,
        "invalid args `value` for command `plugin:window|set_title`: missing required key value");
}

struct PathCase {
    const char* command;
    nlohmann::json args;
    bool ok;
    // Compared only when ok is true; for failing cases the error text is not checked.
    nlohmann::json value;
};

class PathCommands : public PluginsTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathCommands, Answer) {
    const auto& c = GetParam();
    auto a = call(std::string("plugin:path|") + c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.command << " " << c.args << " -> " << a.value;
    if (c.ok) {
        EXPECT_EQ(a.value, c.value) << c.command << " " << c.args;
    }
}

// join resolves .. and lets a later absolute part replace the earlier ones, and normalize turns
// the empty path into a dot. These are errors: dirname of the root, extname without a dot, an
// unknown directory name, and a paths value that is not a list. basename drops ext, given with its
// dot, only when it is passed. extname answers without the dot.
INSTANTIATE_TEST_SUITE_P(
    Table, PathCommands,
    ::testing::Values(PathCase{"join", {{"paths", {"/a", "b", "../c"}}}, true, "/a/c"},
                      PathCase{"join", {{"paths", {"a", "/abs"}}}, true, "/abs"},
                      PathCase{"normalize", {{"path", "/a/./b//c/"}}, true, "/a/b/c"},
                      PathCase{"normalize", {{"path", ""}}, true, "."},
                      PathCase{"dirname", {{"path", "/a/b/c.out"}}, true, "/a/b"},
                      PathCase{"dirname", {{"path", "/"}}, false, nullptr},
                      PathCase{"extname", {{"path", "/a/run.smv"}}, true, "smv"},
                      PathCase{"extname", {{"path", "/a/README"}}, false, nullptr},
                      PathCase{"basename", {{"path", "/a/run.smv"}}, true, "run.smv"},
                      PathCase{"basename", {{"path", "/a/run.smv"}, {"ext", ".smv"}}, true, "run"},
                      PathCase{"is_absolute", {{"path", "/x"}}, true, true},
                      PathCase{"is_absolute", {{"path", "x"}}, true, false},
                      PathCase{"resolve_directory", {{"directory", "Nowhere"}}, false, nullptr},
                      PathCase{"join", {{"paths", "notalist"}}, false, nullptr}));

TEST_F(PluginsTest, ResolveDirectoryUsesTheAppFolders) {
    // resolve_directory joins path onto the folder the name stands for, here the fixture's local
    // data folder.
    auto a = call("plugin:path|resolve_directory",
                  {{"directory", "AppLocalData"}, {"path", "localReps.json"}});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value, (dirs_.local_data / "localReps.json").string());
}

TEST_F(PluginsTest, OpenDialogAnswersOnePathOrNull) {
    // The headless platform answers the dialog with what open_answer holds and records each
    // request, so the title passed in can be checked.
    app_->platform().open_answer = {"/home/u/model.fds"};
    auto a = call("plugin:dialog|open",
                  {{"options", {{"title", "Pick"}, {"directory", false}, {"multiple", false}}}});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value, "/home/u/model.fds");
    EXPECT_EQ(app_->platform().open_requests.back().title, "Pick");
    // An empty answer list makes the command answer JSON null.
    app_->platform().open_answer = {};
    EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"directory", true}}}}).value, nullptr);
}

struct MessageCase {
    nlohmann::json buttons;
    // Index of the button the platform reports; with YesNo, -1 answers No, just as 1 does.
    int chosen;
    const char* answer;
};

class MessageDialog : public PluginsTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageDialog, AnswersTheChosenButtonLabel) {
    const auto& c = GetParam();
    app_->platform().message_answer = c.chosen;
    nlohmann::json args{{"title", "Update"}, {"message", "Install?"}, {"kind", "info"}};
    if (!c.buttons.is_null()) args["buttons"] = c.buttons;
    auto a = call("plugin:dialog|message", args);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value, c.answer);
}

// Named sets give Yes/No or Ok/Cancel labels, and no buttons at all gives Ok. An object sets
// custom ok and cancel labels, where index 0 picks ok and 1 picks cancel.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageDialog,
    ::testing::Values(MessageCase{"YesNo", 0, "Yes"}, MessageCase{"YesNo", 1, "No"},
                      MessageCase{"YesNo", -1, "No"}, MessageCase{"OkCancel", 0, "Ok"},
                      MessageCase{nullptr, 0, "Ok"},
                      MessageCase{{{"ok", "Replace"}, {"cancel", "Keep both"}}, 1, "Keep both"},
                      MessageCase{{{"ok", "Replace"}, {"cancel", "Keep both"}}, 0, "Replace"}));

TEST_F(PluginsTest, PopupMenuReportsTheChosenItemToItsChannel) {
    // The first item has a handler on channel 9, the second is a separator given as an item entry,
    // and the third is disabled.
    auto menu = call("plugin:menu|new",
                     {{"kind", "Menu"},
                      {"options",
                       {{"items",
                         {{{"id", "open"}, {"text", "Open"}, {"handler", {{"__channel", 9}}}},
                          {{"item", "Separator"}},
                          {{"id", "forget"}, {"text", "Forget"}, {"enabled", false}}}}}}});
    ASSERT_TRUE(menu.ok) << menu.value;
    // The first element of the menu|new answer is the resource id that popup takes.
    const auto rid = menu.value[0];
    app_->platform().menu_answer = "open";
    auto shown = call("plugin:menu|popup", {{"rid", rid}, {"kind", "Menu"}});
    ASSERT_TRUE(shown.ok) << shown.value;
    // The chosen item is delivered through the loop, so pump runs before the platform's records
    // are read.
    app_->pump();
    const auto& items = app_->platform().menu_requests.back();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Open");
    EXPECT_TRUE(items[1].separator);
    EXPECT_FALSE(items[2].enabled);
    ASSERT_EQ(app_->platform().channel_messages[9].size(), 1u);
    EXPECT_EQ(app_->platform().channel_messages[9][0], "open");
}

TEST_F(PluginsTest, PageEmitReachesEveryPage) {
    // listen must succeed first; the emitted event then shows up in the platform's event record
    // after pump.
    ASSERT_TRUE(call("plugin:event|listen", {{"event", "download-progress"}, {"handler", 3}}).ok);
    ASSERT_TRUE(call("plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).ok);
    app_->pump();
    ASSERT_FALSE(app_->platform().events.empty());
    EXPECT_EQ(app_->platform().events.back().event, "ping");
    EXPECT_EQ(app_->platform().events.back().payload, (nlohmann::json{{"n", 1}}));
    // An event name with a space or ! is refused.
    EXPECT_FALSE(call("plugin:event|emit", {{"event", "bad name!"}}).ok);
}

TEST_F(PluginsTest, NativeEmitFromAnyThreadReachesThePage) {
    // The app handle is copied into another thread for the emit, and the event is checked only
    // after pump on the test's thread.
    std::thread t([h = app_->handle()] { h.emit("vk-login-progress", "finishing"); });
    t.join();
    app_->pump();
    ASSERT_FALSE(app_->platform().events.empty());
    EXPECT_EQ(app_->platform().events.back().event, "vk-login-progress");
    EXPECT_EQ(app_->platform().events.back().payload, "finishing");
}

TEST_F(PluginsTest, ProcessExitEndsTheLoopWithTheCode) {
    // exit answers ok at once, and the quit code is recorded once pump runs the loop.
    ASSERT_TRUE(call("plugin:process|exit", {{"code", 3}}).ok);
    app_->pump();
    EXPECT_EQ(app_->platform().quit_code, 3);
}

TEST_F(PluginsTest, UnknownCommandOfAPlugin) {
    // Allowed by no capability, so refused before reaching the plug-in.
    EXPECT_FALSE(call("plugin:fs|rename", {}).ok);
}

}  // namespace
}  // namespace webview
