/*
 * Fakes and helpers for command tests. FakeHost records emitted events, stored sessions and set
 * credentials under one mutex and holds the current client. AnswerRecorder gathers a responder's
 * answers in shared state, and call waits on that state after dispatching a command.
 * ScratchFolder, ScopedEnv and CapturedOutput each set up a folder, an environment variable or a
 * redirected descriptor and undo it in their destructors.
 */
#include "command_test_support.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vaskor::commands::testing {

namespace fs = std::filesystem;

// Each event is kept with its payload and the payload's dump, so tests can compare either. Once
// emits are set to fail, nothing is recorded and false is returned.
bool FakeHost::emit(std::string_view event, const nlohmann::json& payload) const {
    std::lock_guard lock(mutex_);
    if (emits_fail_) return false;
    events_.push_back({std::string(event), payload, payload.dump()});
    return true;
}

bool FakeHost::emit_text(std::string_view event, std::string json_text) const {
    // The text is parsed without exceptions before the lock is taken; text that is not JSON is
    // discarded, returns false and leaves no event.
    auto payload = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    std::lock_guard lock(mutex_);
    if (emits_fail_ || payload.is_discarded()) return false;
    events_.push_back({std::string(event), std::move(payload), std::move(json_text)});
    return true;
}

void FakeHost::store_session(const std::string& token) const {
    std::lock_guard lock(mutex_);
    sessions_.push_back(token);
    // emplace builds a fresh client from the token alone, so a base URL set by install does not
    // carry over.
    client_.emplace(cli::Credentials{token});
}

void FakeHost::set_credentials(const std::string& token) const {
    std::lock_guard lock(mutex_);
    credentials_.push_back(token);
    client_.emplace(cli::Credentials{token});
}

// Returns a copy made under the lock.
std::optional<cli::UserClient> FakeHost::current_client() const {
    std::lock_guard lock(mutex_);
    return client_;
}

std::vector<RecordedEvent> FakeHost::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> FakeHost::sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}

std::vector<std::string> FakeHost::credentials() const {
    std::lock_guard lock(mutex_);
    return credentials_;
}

// Unlike store_session and set_credentials, install records nothing, so sessions() and
// credentials() reflect only what commands did.
void FakeHost::install(const std::string& token, const std::string& base_url) {
    std::lock_guard lock(mutex_);
    client_.emplace(cli::Credentials{token});
    client_->set_base_url(base_url);
}

webview::Responder AnswerRecorder::responder() {
    return webview::Responder(
        [state = state_](webview::Answer answer) {
            std::lock_guard lock(state->mutex);
            if (state->answers.empty()) state->answer_thread = std::this_thread::get_id();
            state->answers.push_back(std::move(answer));
            state->ready.notify_all();
        },
        "test");
}

std::optional<webview::Answer> AnswerRecorder::wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    // The predicate guards against spurious wakeups; the first answer is returned even when more
    // have arrived.
    if (!state_->ready.wait_for(lock, limit, [&] { return !state_->answers.empty(); })) {
        return std::nullopt;
    }
    return state_->answers.front();
}

std::thread::id AnswerRecorder::answer_thread() const {
    std::lock_guard lock(state_->mutex);
    return state_->answer_thread;
}

std::size_t AnswerRecorder::count() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.size();
}

CallOutcome call(CommandDispatcher& dispatcher, const std::shared_ptr<FakeHost>& host,
                 const std::string& command, nlohmann::json args) {
    AnswerRecorder recorder;
    CallOutcome outcome;
    outcome.handled =
        dispatcher.dispatch_command({command, std::move(args), recorder.responder(), host});
    // An unhandled command gets no answer, so none is waited for.
    if (!outcome.handled) return outcome;
    outcome.answer = recorder.wait();
    // A second answer would arrive right after the first; give it the chance.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Counting after the pause lets a test see a command that answered twice.
    outcome.answers = recorder.count();
    return outcome;
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    // The process id and a counter keep names apart between processes and between folders of one
    // process; any leftover folder of the same name is removed first. The filesystem calls used
    // here throw on failure.
    path_ = fs::temp_directory_path() /
            ("vaskor-commands-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::script(const std::string& name, const std::string& body) const {
    const fs::path target = path_ / name;
    // The temporary stream is flushed and closed at the end of this statement, before permissions
    // are set; owner_all gives the owner read, write and execute and clears every other bit.
    std::ofstream(target) << "#!/bin/sh\n" << body;
    fs::permissions(target, fs::perms::owner_all);
    return target;
}

fs::path ScratchFolder::file(const std::string& name, const std::string& bytes) const {
    const fs::path target = path_ / name;
    std::ofstream(target, std::ios::binary) << bytes;
    return target;
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is saved so the destructor can restore it, or unset the variable if it had
    // none.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

CapturedOutput::CapturedOutput(int fd) : fd_(fd) {
    static std::atomic<int> counter{0};
    file_ = fs::temp_directory_path() /
            ("vaskor-capture-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Pending stdio output is flushed first, so text written before the capture does not end up in
    // the file.
    std::fflush(nullptr);
    // The original descriptor is duplicated into saved_ so that finish can put it back.
    saved_ = ::dup(fd_);
    const int target = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(target, fd_);
    ::close(target);
}

CapturedOutput::~CapturedOutput() {
    // When finish was never called, the destructor still restores the descriptor and discards the
    // captured text.
    if (!finished_) finish();
}

// Flushing again moves buffered stdio text into the file before the descriptor is restored; the
// file is then read whole and deleted.
std::string CapturedOutput::finish() {
    finished_ = true;
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ignored;
    fs::remove(file_, ignored);
    return text.str();
}

}  // namespace vaskor::commands::testing
