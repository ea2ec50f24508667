// The local commands, called through the dispatcher as the pages call them.

#include "commands/local_commands.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include "command_test_support.hpp"

namespace vaskor::commands {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::CapturedOutput;
using testing::FakeHost;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::ScopedEnv;
using testing::ScratchFolder;
using json = nlohmann::json;

// Each test gets a fresh host with no client and a new dispatcher. run() calls a command and waits
// for its answer.
class LocalCommands : public ::testing::Test {
  protected:
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
    CommandDispatcher dispatcher_{CommandSettings{}, 4};

    testing::CallOutcome run(const std::string& command, json args = json::object()) {
        return call(dispatcher_, host_, command, std::move(args));
    }
};

// Checks that a call was handled, answered once and successfully, with exactly `value`. ASSERT
// here returns only from this helper, so the caller's later checks still run.
void expect_resolved(const testing::CallOutcome& outcome, const json& value) {
    ASSERT_TRUE(outcome.handled);
    ASSERT_TRUE(outcome.answer);
    EXPECT_TRUE(outcome.answer->ok) << outcome.answer->value;
    EXPECT_EQ(outcome.answer->value, value);
    EXPECT_EQ(outcome.answers, 1u);
}

// Same as above for a refusal: the answer's value is the error text as a JSON string, and it must
// match exactly.
void expect_rejected(const testing::CallOutcome& outcome, const std::string& text) {
    ASSERT_TRUE(outcome.handled);
    ASSERT_TRUE(outcome.answer);
    EXPECT_FALSE(outcome.answer->ok);
    EXPECT_EQ(outcome.answer->value, json(text));
    EXPECT_EQ(outcome.answers, 1u);
}

// Two header lines give the start and end times. Then one "Time Step" line and its "Step Size"
// line become one point: x is the total time 0.01, y is the step line's wall-clock time in ISO
// form.
constexpr const char* kOneStepOutput =
    " Fire Dynamics Simulator\n"
    "Simulation Start Time (s)           0.000\n"
    "Simulation End Time (s)         600.000\n"
    "Time Step       1   March 20, 2024  11:53:22\n"
    "Step Size:    0.123E-01 s, Total Time:       0.01 s\n";

// An output file with one time step.
fs::path one_step_out_file(const ScratchFolder& folder) {
    // The file is named room.out because get_local_progress accepts only names ending in .out.
    return folder.file("room.out", kOneStepOutput);
}

// Writes the same text at any path, in binary mode so nothing is translated.
void one_step_out_file_at(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << kOneStepOutput;
}

// Names that differ in case, carry a trailing space, use another naming style, or are empty are
// not handled. dispatch_command returns false for them.
TEST_F(LocalCommands, OnlyTheTenNamesAreHandledAndCaseMatters) {
    for (const auto name : {"Print", "PRINT", "print ", "getFile", "plugin:fs|read", ""}) {
        testing::AnswerRecorder recorder;
        EXPECT_FALSE(
            dispatcher_.dispatch_command({name, json::object(), recorder.responder(), host_}))
            << name;
    }
    // command_not_found_text builds the text for a name that is not handled.
    EXPECT_EQ(command_not_found_text("Print"), "Command Print not found");
}

struct ArgCase {
    std::string command;
    json args;
    std::string error;
};

// Names the case in test listings.
void PrintTo(const ArgCase& c, std::ostream* os) {
    *os << c.command << " " << c.args.dump();
}

class ArgumentErrors : public LocalCommands, public ::testing::WithParamInterface<ArgCase> {};

// Each bad call is refused with its exact text. A refused set_vk_creds installs neither
// credentials nor a client.
TEST_P(ArgumentErrors, RejectTheCallBeforeTheCommandRuns) {
    expect_rejected(run(GetParam().command, GetParam().args), GetParam().error);
    EXPECT_TRUE(host_->credentials().empty());
    EXPECT_FALSE(host_->current_client());
}

// Each text names the argument and the command, then the reason: a missing key, or an invalid type
// together with its value. Keys match exactly, so "outpath" is not "outPath". For download, runId
// is judged before dir, and transactionId is reported only when the earlier keys pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    ::testing::Values(
        ArgCase{"set_vk_creds", json::object(),
                "invalid args `token` for command `set_vk_creds`: command set_vk_creds missing "
                "required key token"},
        ArgCase{"print",
                {{"message", "x"}},
                "invalid args `msg` for command `print`: command print missing required key msg"},
        ArgCase{"print",
                {{"msg", 5}},
                "invalid args `msg` for command `print`: invalid type: integer `5`, expected a "
                "string"},
        ArgCase{
            "get_file",
            {{"path", nullptr}},
            "invalid args `path` for command `get_file`: invalid type: null, expected a string"},
        ArgCase{"get_json",
                {{"input", json::array()}},
                "invalid args `input` for command `get_json`: invalid type: sequence, expected a "
                "string"},
        ArgCase{"get_local_progress",
                {{"outpath", "x.out"}},
                "invalid args `outPath` for command `get_local_progress`: command "
                "get_local_progress missing required key outPath"},
        // The first argument that fails decides.
        ArgCase{"local_smokeview",
                {{"dir", true}},
                "invalid args `path` for command `local_smokeview`: command local_smokeview "
                "missing required key path"},
        ArgCase{"local_smokeview",
                {{"path", "a.smv"}, {"dir", true}},
                "invalid args `dir` for command `local_smokeview`: invalid type: boolean `true`, "
                "expected a string"},
        ArgCase{"download",
                {{"runId", "vkr-0123456789abcdef"}, {"dir", "/tmp"}},
                "invalid args `transactionId` for command `download`: command download missing "
                "required key transactionId"},
        ArgCase{"download",
                {{"runId", 1.5}, {"dir", 2}},
                "invalid args `runId` for command `download`: invalid type: floating point "
                "`1.5`, expected a string"}));

// The empty message still writes its newline, so the captured text is "\n" followed by the UTF-8
// line. The extra key "other" is ignored.
TEST_F(LocalCommands, PrintWritesTheMessageToStandardError) {
    CapturedOutput err(STDERR_FILENO);
    const auto empty = run("print", {{"msg", ""}});
    const auto text = run("print", {{"msg", "hello \xC3\xA9"}, {"other", 1}});
    const std::string written = err.finish();
    expect_resolved(empty, nullptr);
    expect_resolved(text, nullptr);
    EXPECT_EQ(written, "\nhello \xC3\xA9\n");
}

// Each call records its token in order, even an empty one. The current client holds the last
// token, and type and accountId are ignored.
TEST_F(LocalCommands, SetVkCredsStoresTheTokenAndIgnoresOtherKeys) {
    expect_resolved(
        run("set_vk_creds", {{"type", "vaskor"}, {"accountId", "12345678"}, {"token", "t1"}}),
        nullptr);
    expect_resolved(run("set_vk_creds", {{"token", ""}}), nullptr);
    EXPECT_EQ(host_->credentials(), (std::vector<std::string>{"t1", ""}));
    ASSERT_TRUE(host_->current_client());
    EXPECT_EQ(host_->current_client()->credentials().token, "");
}

// Any argument is ignored and the answer is always null.
TEST_F(LocalCommands, GetLocalHrrAnswersNull) {
    expect_resolved(run("get_local_hrr", {{"anything", 1}}), nullptr);
}

// A case's file content and the answer expected for it. `ok` chooses whether `expected` is the
// resolved text or the refusal text.
struct FileCase {
    std::string name;
    std::optional<std::string> bytes;  // no value: the file does not exist
    bool ok;
    std::string expected;
};

// Names the case in test listings.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class GetFile : public LocalCommands, public ::testing::WithParamInterface<FileCase> {};

// On success nothing reaches standard error. On failure the answered text is also written to
// standard error, followed by a newline.
TEST_P(GetFile, AnswersTheTextOrTheExactError) {
    ScratchFolder folder;
    const fs::path path =
        GetParam().bytes ? folder.file("f.txt", *GetParam().bytes) : folder.path() / "missing.txt";
    CapturedOutput err(STDERR_FILENO);
    const auto outcome = run("get_file", {{"path", path.string()}});
    const std::string written = err.finish();
    if (GetParam().ok) {
        expect_resolved(outcome, GetParam().expected);
        EXPECT_EQ(written, "");
    } else {
        expect_rejected(outcome, GetParam().expected);
        EXPECT_EQ(written, GetParam().expected + "\n");
    }
}

// The content must be valid UTF-8. "abcde" fills indexes 0 to 4, so the 0xFF byte is at index 5.
// In "ab\xE2\x82" the three-byte sequence starts at index 2 and is cut short. A missing file gives
// the system's message with its error number.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFile,
    ::testing::Values(
        FileCase{"abc", "abc", true, "abc"}, FileCase{"empty", "", true, ""},
        FileCase{"utf8", "caf\xC3\xA9\n\xF0\x9F\x94\xA5", true, "caf\xC3\xA9\n\xF0\x9F\x94\xA5"},
        FileCase{"sixth_byte_ff", "abcde\xFFz", false,
                 "invalid utf-8 sequence of 1 bytes from index 5"},
        FileCase{"cut_character", "ab\xE2\x82", false,
                 "incomplete utf-8 byte sequence from index 2"},
        FileCase{"missing", std::nullopt, false, "No such file or directory (os error 2)"}),
    [](const auto& param_info) { return param_info.param.name; });

// Reading a folder is refused with the system's own message.
TEST_F(LocalCommands, GetFileOnAFolderReportsTheSystemError) {
    ScratchFolder folder;
    expect_rejected(run("get_file", {{"path", folder.path().string()}}),
                    "Is a directory (os error 21)");
}

// A stand-in for the FDS check tool: reports where and how it was run, and
// echoes its input file.
class GetJson : public LocalCommands {
  protected:
    // Creates tmp_/tmp, where TMPDIR points for the whole test, and a separate folder for the tool
    // script.
    void SetUp() override {
        fs::create_directories(tmp_.path() / "tmp");
        tool_dir_ = std::make_unique<ScratchFolder>();
    }
    void install_tool(const std::string& body) {
        tool_dir_->script("fds-verify.cmd", body);
        path_ = std::make_unique<ScopedEnv>("PATH", tool_dir_->path().string() + ":/usr/bin:/bin");
    }
    // Lists entries under the TMPDIR folder whose names start with ".tmp". An empty list shows
    // that each call removed its working folder.
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(tmp_.path() / "tmp")) {
            if (entry.path().filename().string().starts_with(".tmp")) found.push_back(entry.path());
        }
        return found;
    }

    // tmp_ is declared before tmpdir_, so it exists when tmpdir_'s initializer reads its path.
    ScratchFolder tmp_;
    ScopedEnv tmpdir_{"TMPDIR", (tmp_.path() / "tmp").string()};
    std::unique_ptr<ScratchFolder> tool_dir_;
    std::unique_ptr<ScopedEnv> path_;
};

// The script prints its working folder and arguments, copies the file named by $1, writes a
// warning to standard error and exits 3. The answer is still a success holding only its standard
// output.
TEST_F(GetJson, RunsTheToolInAFreshFolderAndAnswersItsOutput) {
    install_tool(
        "printf 'cwd=%s\\n1=%s\\n2=%s\\n3=%s\\nn=%s\\n' \"$PWD\" \"$1\" \"$2\" \"$3\" \"$#\"\n"
        "cat \"$1\"\necho 'a warning' >&2\nexit 3\n");
    // The input includes $( ) and backticks, which must reach the file unchanged.
    const std::string input = "&HEAD CHID='room' /\n&TAIL / caf\xC3\xA9 $(x) `y`\n";
    const auto outcome = run("get_json", {{"input", input}});
    ASSERT_TRUE(outcome.answer);
    ASSERT_TRUE(outcome.answer->ok) << outcome.answer->value;
    const std::string output = outcome.answer->value.get<std::string>();
    const std::string base = fs::weakly_canonical(tmp_.path() / "tmp").string();
    // The first line is "cwd=<folder>", so the folder lies between the 4-character prefix and the
    // first newline.
    const std::string cwd = output.substr(4, output.find('\n') - 4);
    EXPECT_EQ(fs::path(cwd).parent_path().string(), base);
    // The working folder sits directly under TMPDIR and is named ".tmp" plus six letters or
    // digits.
    EXPECT_THAT(fs::path(cwd).filename().string(), MatchesRegex("\\.tmp[A-Za-z0-9]{6}"));
    // The tool runs as "<folder>/temp.fds --json -", three arguments in all, and the file holds
    // the input byte for byte.
    EXPECT_THAT(output, HasSubstr("\n1=" + cwd + "/temp.fds\n2=--json\n3=-\nn=3\n" + input));
    // The warning went to standard error, so it is not part of the answer.
    EXPECT_FALSE(output.find("a warning") != std::string::npos);
    // The working folder is gone even though the tool exited with status 3.
    EXPECT_TRUE(leftovers().empty());
}

// Empty output answers the empty string, not null.
TEST_F(GetJson, AnEmptyOutputIsTheEmptyText) {
    install_tool("exit 0\n");
    expect_resolved(run("get_json", {{"input", ""}}), "");
    EXPECT_TRUE(leftovers().empty());
}

// Octal 377 is the byte 0xFF, at index 2 after "ok". The folder is removed even though the call is
// refused.
TEST_F(GetJson, OutputThatIsNotUtf8IsRefusedAndTheFolderStillGoes) {
    install_tool("printf 'ok\\377'\n");
    expect_rejected(run("get_json", {{"input", "x"}}),
                    "invalid utf-8 sequence of 1 bytes from index 2");
    EXPECT_TRUE(leftovers().empty());
}

// install_tool was never called, so PATH holds only the empty tool folder and nothing named
// fds-verify.cmd can be found.
TEST_F(GetJson, AMissingToolIsProgramNotFound) {
    path_ = std::make_unique<ScopedEnv>("PATH", tool_dir_->path().string());
    expect_rejected(run("get_json", {{"input", "x"}}), "program not found");
    EXPECT_TRUE(leftovers().empty());
}

// Both calls sleep 0.3 s, so they overlap on the workers. Different answers ($PWD) show that each
// call had its own working folder.
TEST_F(GetJson, ConcurrentCallsWorkInDistinctFolders) {
    install_tool("sleep 0.3\nprintf '%s' \"$PWD\"\n");
    testing::AnswerRecorder first;
    testing::AnswerRecorder second;
    ASSERT_TRUE(
        dispatcher_.dispatch_command({"get_json", {{"input", "a"}}, first.responder(), host_}));
    ASSERT_TRUE(
        dispatcher_.dispatch_command({"get_json", {{"input", "b"}}, second.responder(), host_}));
    const auto a = first.wait();
    const auto b = second.wait();
    ASSERT_TRUE(a && b && a->ok && b->ok);
    EXPECT_NE(a->value, b->value);
    EXPECT_TRUE(leftovers().empty());
}

class LocalSmokeview : public LocalCommands {
  protected:
    ScratchFolder folder_;
};

// With SMOKEVIEW_PATH unset, the program "smokeview" is looked up on PATH, which holds only this
// folder. The refusal names the program, while standard error gets only the cause.
TEST_F(LocalSmokeview, WithoutTheVariableAndProgramItIsNotFound) {
    ScopedEnv variable("SMOKEVIEW_PATH", std::nullopt);
    ScopedEnv path("PATH", folder_.path().string());
    // The .smv file must exist. Otherwise the call would be refused for lack of results before any
    // start is tried.
    std::ofstream(folder_.path() / "room.smv") << "";
    CapturedOutput err(STDERR_FILENO);
    const auto outcome =
        run("local_smokeview", {{"path", "room.smv"}, {"dir", folder_.path().string()}});
    const std::string written = err.finish();
    expect_rejected(outcome, "Smokeview (smokeview) could not be started: program not found");
    EXPECT_EQ(written, "program not found\n");
}

TEST_F(LocalSmokeview, StartsTheConfiguredProgramInTheModelsFolder) {
    const fs::path record = folder_.path() / "record";
    // The viewer writes its working folder, first argument and argument count to record.tmp, then
    // renames it. So record appears only when complete.
    const fs::path program = folder_.script(
        "viewer", "printf '%s|%s|%s' \"$PWD\" \"$1\" \"$#\" > \"" + record.string() +
                      ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\n");
    // A folder name with a space, to show the path reaches the program as one argument.
    const fs::path model = folder_.path() / "model dir";
    fs::create_directories(model);
    std::ofstream(model / "-help;$(x).smv") << "";
    ScopedEnv variable("SMOKEVIEW_PATH", program.string());
    // A CHID may begin with "-": the program gets the file's absolute path,
    // which no program reads as an option.
    expect_resolved(run("local_smokeview", {{"path", "-help;$(x).smv"}, {"dir", model.string()}}),
                    nullptr);
    // The program is not waited for, so the test polls up to about 5 s for the record.
    for (int attempt = 0; attempt < 500 && !fs::exists(record); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program runs in the model's folder with one argument, the absolute path, for example
    // "<model>/-help;$(x).smv".
    EXPECT_EQ(recorded, model.string() + "|" + model.string() + "/-help;$(x).smv|1");
}

struct RefusedName {
    std::string command;
    json args;
    std::string error;
};

// Names the case in test listings.
void PrintTo(const RefusedName& c, std::ostream* os) {
    *os << c.command << " " << c.args.dump();
}

class ModelFileNames : public LocalCommands, public ::testing::WithParamInterface<RefusedName> {};

// A CHID from the service becomes a file name of these commands: one that is
// not a CHID, or a path that leads out of the model's folder, never reaches
// the file system or a program.
TEST_P(ModelFileNames, AreRefusedBeforeAnythingIsOpenedOrStarted) {
    // The viewer creates `started` if it is ever run. tmp/target.out is a readable output file
    // that an escaping path would reach.
    ScratchFolder folder;
    const fs::path record = folder.path() / "started";
    ScopedEnv variable("SMOKEVIEW_PATH",
                       folder.script("viewer", "touch '" + record.string() + "'\n").string());
    fs::create_directories(folder.path() / "tmp");
    one_step_out_file_at(folder.path() / "tmp" / "target.out");
    json args = GetParam().args;
    // Each argument that starts with "@/" is made absolute in the scratch folder, so
    // "@/tmp/a.b.out" becomes "<folder>/tmp/a.b.out". Expected error texts get the same treatment
    // below.
    for (auto& [key, value] : args.items()) {
        std::string text = value.get<std::string>();
        if (text.starts_with("@/")) text = (folder.path() / text.substr(2)).string();
        value = text;
    }
    const auto outcome = run(GetParam().command, args);
    std::string error = GetParam().error;
    if (error.starts_with("@/")) error = (folder.path() / error.substr(2)).string();
    expect_rejected(outcome, error);
    // Waits 50 ms in case a wrongly started viewer has yet to create the record.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(record));
}

// Refusals read "<name> is not a model's .out/.smv file: <reason>". The reasons cover ".." leading
// out of the folder, a .smv path that also names a folder, the wrong extension, a character a CHID
// may not hold (a space or a dot) with its zero-based position, and a 51-character CHID before
// ".smv".
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelFileNames,
    ::testing::Values(
        RefusedName{"get_local_progress",
                    {{"outPath", "@/models/../../../../../../../../../tmp/target.out"}},
                    "@/models/../../../../../../../../../tmp/target.out is not a model's .out "
                    "file: it leads out of its folder"},
        RefusedName{"get_local_progress",
                    {{"outPath", "@/tmp/target.fds"}},
                    "@/tmp/target.fds is not a model's .out file: its name does not end in .out"},
        RefusedName{"get_local_progress",
                    {{"outPath", "@/tmp/my model.out"}},
                    "@/tmp/my model.out is not a model's .out file: Invalid character   at "
                    "position 2"},
        RefusedName{"get_local_progress",
                    {{"outPath", "@/tmp/a.b.out"}},
                    "@/tmp/a.b.out is not a model's .out file: Invalid character . at position 1"},
        RefusedName{"local_smokeview",
                    {{"path", "../../../../../../../../../../tmp/target.smv"}, {"dir", "@/m"}},
                    "../../../../../../../../../../tmp/target.smv is not a model's .smv file: it "
                    "leads out of its folder"},
        RefusedName{"local_smokeview",
                    {{"path", "/tmp/target.smv"}, {"dir", "@/m"}},
                    "/tmp/target.smv is not a model's .smv file: it names a folder as well"},
        RefusedName{"local_smokeview",
                    {{"path", "room.fds"}, {"dir", "@/m"}},
                    "room.fds is not a model's .smv file: its name does not end in .smv"},
        RefusedName{
            "local_smokeview",
            {{"path", "a23456789012345678901234567890123456789012345678901.smv"}, {"dir", "@/m"}},
            "a23456789012345678901234567890123456789012345678901.smv is not a model's "
            ".smv file: CHID too long"}));

// Both refusals name the folder and the file it lacks, and neither starts the viewer.
TEST_F(LocalSmokeview, AModelWithoutResultsSaysSoAndStartsNothing) {
    const fs::path record = folder_.path() / "started";
    ScopedEnv variable("SMOKEVIEW_PATH",
                       folder_.script("viewer", "touch '" + record.string() + "'\n").string());
    const fs::path model = folder_.path() / "model";
    fs::create_directories(model);
    // No file, and a folder of the file's name: neither holds results.
    expect_rejected(
        run("local_smokeview", {{"path", "room.smv"}, {"dir", model.string()}}),
        "There are no results to show in Smokeview: " + model.string() + " holds no room.smv");
    // A folder named hall.smv counts as no results, just like a missing file.
    fs::create_directories(model / "hall.smv");
    expect_rejected(
        run("local_smokeview", {{"path", "hall.smv"}, {"dir", model.string()}}),
        "There are no results to show in Smokeview: " + model.string() + " holds no hall.smv");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(record));
}

// A configured path that does not exist is refused with that path and the system's message.
TEST_F(LocalSmokeview, AProgramPathThatDoesNotExistReportsTheSystemError) {
    const std::string missing = (folder_.path() / "no-such-viewer").string();
    ScopedEnv variable("SMOKEVIEW_PATH", missing);
    std::ofstream(folder_.path() / "a.smv") << "";
    expect_rejected(
        run("local_smokeview", {{"path", "a.smv"}, {"dir", folder_.path().string()}}),
        "Smokeview (" + missing + ") could not be started: No such file or directory (os error 2)");
}

// Start and end times come from the header lines, and the one time step becomes one point.
TEST_F(LocalCommands, GetLocalProgressReadsTheOutputFile) {
    ScratchFolder folder;
    const fs::path out = one_step_out_file(folder);
    const auto outcome = run("get_local_progress", {{"outPath", out.string()}});
    ASSERT_TRUE(outcome.answer && outcome.answer->ok);
    const json& answer = outcome.answer->value;
    EXPECT_EQ(answer.at("start_time"), 0.0);
    EXPECT_EQ(answer.at("end_time"), 600.0);
    EXPECT_EQ(answer.at("time_steps").at("values"),
              json::parse(R"([{"x":0.01,"y":"2024-03-20T11:53:22"}])"));
}

// nlohmann::json objects keep their keys sorted, so only json_text shows the order start_time,
// end_time, time_steps. It also shows 0.0 and 600.0 written with a decimal point.
TEST_F(LocalCommands, GetLocalProgressAnswerTextKeepsItsMemberOrder) {
    ScratchFolder folder;
    const fs::path out = one_step_out_file(folder);
    const auto outcome = run("get_local_progress", {{"outPath", out.string()}});
    ASSERT_TRUE(outcome.answer && outcome.answer->ok);
    ASSERT_TRUE(outcome.answer->json_text);
    EXPECT_EQ(*outcome.answer->json_text,
              R"({"start_time":0.0,"end_time":600.0,"time_steps":{"name":"Run Time",)"
              R"("x_units":"Simulation Time","x_name":"Wall Time","y_units":"s",)"
              R"("y_name":"datetime","values":[{"x":0.01,"y":"2024-03-20T11:53:22"}]}})");
}

// Unlike get_file, a missing output file answers null and writes nothing to standard error.
TEST_F(LocalCommands, GetLocalProgressOfAMissingFileIsNull) {
    ScratchFolder folder;
    CapturedOutput err(STDERR_FILENO);
    const auto outcome =
        run("get_local_progress", {{"outPath", (folder.path() / "none.out").string()}});
    EXPECT_EQ(err.finish(), "");
    expect_resolved(outcome, nullptr);
}

// What a page names may be a FIFO, a device or a huge file: nothing of the
// kind may hold a worker or read without end.
class SpecialFiles : public LocalCommands {
  protected:
    // Calls `command` and waits a while for its answer; a reader blocked in
    // the FIFO is let go afterwards, so that a failure cannot hang the test.
    std::optional<webview::Answer> call_with_fifo(const std::string& command, const json& args,
                                                  const fs::path& fifo) {
        // Waits up to 5 s. A non-blocking open for writing then releases any reader still blocked
        // opening the FIFO, and closing it gives that reader end of file. With no reader the open
        // fails and nothing happens.
        testing::AnswerRecorder recorder;
        EXPECT_TRUE(dispatcher_.dispatch_command({command, args, recorder.responder(), host_}));
        auto answer = recorder.wait(std::chrono::seconds(5));
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        return answer;
    }
    ScratchFolder folder_;
};

// get_local_progress answers null for the FIFO, and get_file refuses it. Both write the "is not a
// regular file" line to standard error.
TEST_F(SpecialFiles, AFifoNeverHoldsAWorker) {
    const fs::path fifo = folder_.path() / "room.out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CapturedOutput err(STDERR_FILENO);
    const auto progress = call_with_fifo("get_local_progress", {{"outPath", fifo.string()}}, fifo);
    const auto text = call_with_fifo("get_file", {{"path", fifo.string()}}, fifo);
    const std::string written = err.finish();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->ok);
    EXPECT_EQ(progress->value, nullptr);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->ok);
    EXPECT_EQ(text->value, fifo.string() + " is not a regular file");
    EXPECT_EQ(written, fifo.string() + " is not a regular file\n" + fifo.string() +
                           " is not a regular file\n");
}

// The name ends in .out but links to /dev/zero.
TEST_F(SpecialFiles, DevicesAndLinksToThemAreNotRead) {
    // /dev/zero never ends; the output file is not followed through a link.
    const fs::path link = folder_.path() / "room.out";
    fs::create_symlink("/dev/zero", link);
    // The link is not followed, so the answer is null and nothing endless is read.
    expect_resolved(run("get_local_progress", {{"outPath", link.string()}}), nullptr);
    expect_rejected(run("get_file", {{"path", "/dev/zero"}}), "/dev/zero is not a regular file");
    expect_rejected(run("get_file", {{"path", link.string()}}),
                    link.string() + " is not a regular file");
}

// Even a link to a valid output file answers null.
TEST_F(SpecialFiles, AnOutputFileBehindALinkIsNotFollowed) {
    const fs::path real = one_step_out_file(folder_);
    const fs::path link = folder_.path() / "other.out";
    fs::create_symlink(real, link);
    expect_resolved(run("get_local_progress", {{"outPath", link.string()}}), nullptr);
}

// Each file is one byte over its command's bound. get_file refuses with a size text, while
// get_local_progress answers null.
TEST_F(SpecialFiles, FilesOverTheBoundAreRefused) {
    const fs::path big = folder_.path() / "big.fds";
    std::ofstream(big).close();
    fs::resize_file(big, kMaxTextFileBytes + 1);  // sparse: no disk used
    expect_rejected(run("get_file", {{"path", big.string()}}),
                    big.string() + " is larger than 256 MiB");
    const fs::path out = folder_.path() / "big.out";
    std::ofstream(out).close();
    fs::resize_file(out, kMaxOutFileBytes + 1);
    expect_resolved(run("get_local_progress", {{"outPath", out.string()}}), nullptr);
}

}  // namespace
}  // namespace vaskor::commands
