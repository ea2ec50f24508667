#pragma once
// A fake application for the commands (events and the signed-in client kept
// in memory) and a recorder of the answers a call receives.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_host.hpp"
#include "commands/dispatcher.hpp"
#include "webview/responder.hpp"

namespace vaskor::commands::testing {

// `payload_text` is the text the pages would receive.
struct RecordedEvent {
    std::string event;
    nlohmann::json payload;
    std::string payload_text{};
};

class FakeHost : public CommandHost {
  public:
    bool emit(std::string_view event, const nlohmann::json& payload) const override;
    bool emit_text(std::string_view event, std::string json_text) const override;
    void store_session(const std::string& token) const override;
    void set_credentials(const std::string& token) const override;
    std::optional<cli::UserClient> current_client() const override;

    std::vector<RecordedEvent> events() const;
    // Tokens installed, in order, and by which path.
    std::vector<std::string> sessions() const;
    std::vector<std::string> credentials() const;
    void install(const std::string& token, const std::string& base_url);
    void fail_emits() { emits_fail_ = true; }

  private:
    mutable std::mutex mutex_;
    mutable std::vector<RecordedEvent> events_;
    mutable std::vector<std::string> sessions_;
    mutable std::vector<std::string> credentials_;
    mutable std::optional<cli::UserClient> client_;
    bool emits_fail_ = false;
};

// The answers a call received (a correct call receives exactly one).
class AnswerRecorder {
  public:
    webview::Responder responder();
    // Waits for the first answer.
    std::optional<webview::Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    std::size_t count() const;
    // The thread that gave the first answer.
    std::thread::id answer_thread() const;

  private:
    // Shared with every responder handed out: a worker may still be inside
    // its answer when the test has seen the answer and ends the recorder.
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::vector<webview::Answer> answers;
        std::thread::id answer_thread;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Calls `command` through the dispatcher and waits for its answer.
struct CallOutcome {
    bool handled = false;
    std::optional<webview::Answer> answer;
    std::size_t answers = 0;
};
CallOutcome call(CommandDispatcher& dispatcher, const std::shared_ptr<FakeHost>& host,
                 const std::string& command, nlohmann::json args = nlohmann::json::object());

// A folder of its own for one test, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }
    // Writes an executable shell script.
    std::filesystem::path script(const std::string& name, const std::string& body) const;
    std::filesystem::path file(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Standard output or error written while the object lives.
class CapturedOutput {
  public:
    explicit CapturedOutput(int fd);
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    ~CapturedOutput();
    std::string finish();

  private:
    int fd_;
    int saved_ = -1;
    std::filesystem::path file_;
    bool finished_ = false;
};

}  // namespace vaskor::commands::testing
