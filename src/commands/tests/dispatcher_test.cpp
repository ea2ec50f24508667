// Where the dispatcher runs each command and that every call is answered
// exactly once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <thread>

#include "command_test_support.hpp"

namespace vaskor::commands {
namespace {

using testing::AnswerRecorder;
using testing::FakeHost;
using testing::ScopedEnv;
using testing::ScratchFolder;
using json = nlohmann::json;

// One command and its arguments; the PrintTo overload below makes each instance readable in test
// listings.
struct InlineCase {
    std::string command;
    json args;
};

// Names the case in test listings.
void PrintTo(const InlineCase& c, std::ostream* os) {
    *os << c.command << " " << c.args.dump();
}

class InlineCommands : public ::testing::TestWithParam<InlineCase> {};

// The answer must already be recorded when dispatch_command returns, and it must come from this
// very thread. So these commands are answered inline and never handed to a worker. Only the count
// of answers is checked, not whether each call succeeded.
TEST_P(InlineCommands, AreAnsweredOnTheCallingThreadBeforeDispatchReturns) {
    // Pointing the variable at a path that does not exist keeps the local_smokeview case from
    // starting any program.
    ScopedEnv viewer("SMOKEVIEW_PATH", "/nonexistent/smokeview");
    CommandDispatcher dispatcher(CommandSettings{}, 2);
    AnswerRecorder recorder;
    ASSERT_TRUE(dispatcher.dispatch_command(
        {GetParam().command, GetParam().args, recorder.responder(), std::make_shared<FakeHost>()}));
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.answer_thread(), std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineCommands,
    ::testing::Values(InlineCase{"print", {{"msg", "m"}}}, InlineCase{"print", json::object()},
                      InlineCase{"set_vk_creds", {{"token", "t"}}},
                      InlineCase{"local_smokeview", {{"path", "a.smv"}, {"dir", "/"}}}));

// get_json runs the fds-verify.cmd it finds on PATH. The script blocks on reading the FIFO, so no
// answer can exist until the test writes to it.
TEST(TaskCommands, RunOnAWorkerAndDispatchDoesNotWaitForThem) {
    ScratchFolder folder;
    const std::string gate = (folder.path() / "gate").string();
    // Opening a named pipe for reading blocks until a writer opens it. That blocking is what holds
    // the tool.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // The tool blocks until the test opens the gate.
    folder.script("fds-verify.cmd", "read line < '" + gate + "'\nprintf '%s' \"$line\"\n");
    // The scratch folder comes first on PATH, so its script is found there. /usr/bin and /bin keep
    // the shell's utilities reachable.
    ScopedEnv path("PATH", folder.path().string() + ":/usr/bin:/bin");
    CommandDispatcher dispatcher(CommandSettings{}, 2);
    AnswerRecorder recorder;
    ASSERT_TRUE(dispatcher.dispatch_command(
        {"get_json", {{"input", "x"}}, recorder.responder(), std::make_shared<FakeHost>()}));
    // Zero answers here shows that dispatch returned while the tool was still blocked.
    EXPECT_EQ(recorder.count(), 0u);
    // The temporary stream is flushed and closed at the end of the statement. This releases the
    // script's read with a whole line.
    std::ofstream(gate) << "opened\n";
    const auto answer = recorder.wait();
    ASSERT_TRUE(answer);
    // The script prints the line it read without a newline, so the answer is exactly the written
    // word.
    EXPECT_EQ(answer->value, "opened");
    EXPECT_NE(recorder.answer_thread(), std::this_thread::get_id());
}

// get_file without its path fails argument checking. Even that refusal comes from a worker, not
// from dispatch.
TEST(TaskCommands, ArgumentErrorsOfATaskAreAnsweredFromTheWorker) {
    CommandDispatcher dispatcher(CommandSettings{}, 2);
    AnswerRecorder recorder;
    ASSERT_TRUE(dispatcher.dispatch_command(
        {"get_file", json::object(), recorder.responder(), std::make_shared<FakeHost>()}));
    const auto answer = recorder.wait();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_NE(recorder.answer_thread(), std::this_thread::get_id());
}

// Five calls repeated for 20 rounds make 100 calls. They include a missing file and a download
// with an unparsable run id and no signed-in client, and each call must still get exactly one
// answer.
TEST(TaskCommands, ManyConcurrentCallsAreEachAnsweredOnce) {
    ScratchFolder folder;
    const auto file = folder.file("f.txt", "content");
    CommandDispatcher dispatcher(CommandSettings{}, 3);
    auto host = std::make_shared<FakeHost>();
    std::vector<std::unique_ptr<AnswerRecorder>> recorders;
    const std::vector<std::pair<std::string, json>> calls = {
        {"get_local_hrr", json::object()},
        {"get_file", {{"path", file.string()}}},
        {"get_file", {{"path", (folder.path() / "missing").string()}}},
        {"get_local_progress", {{"outPath", file.string()}}},
        {"download", {{"runId", "x"}, {"dir", "/"}, {"transactionId", ""}}},
    };
    for (int round = 0; round < 20; ++round) {
        for (const auto& [command, args] : calls) {
            recorders.push_back(std::make_unique<AnswerRecorder>());
            ASSERT_TRUE(
                dispatcher.dispatch_command({command, args, recorders.back()->responder(), host}));
        }
    }
    // The counts are read only after join. The test relies on join to have every queued call
    // answered, so no per-recorder wait is needed.
    dispatcher.join();
    for (std::size_t i = 0; i < recorders.size(); ++i) {
        // Recorders were pushed in call order each round, so i modulo 5 names the call. For
        // example, recorder 7 belongs to round 1's get_file of the missing file.
        EXPECT_EQ(recorders[i]->count(), 1u) << calls[i % calls.size()].first;
    }
}

}  // namespace
}  // namespace vaskor::commands
