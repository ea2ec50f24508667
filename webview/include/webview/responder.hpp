#pragma once
// The answer side of one page call: answered exactly once, from any thread.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace webview {

// What a page receives for one call: a resolved JSON value, or a rejection
// whose value is a JSON string holding the error text. When `json_text` is
// set, the page receives that JSON text as written (member order kept);
// `value` then holds the same JSON for native readers.
struct Answer {
    bool ok = false;
    nlohmann::json value;
    std::optional<std::string> json_text{};
};

// Text a page receives when a call is resolved with text that is not JSON.
inline constexpr const char* kNotJsonText = "the command's answer is not valid JSON";

// Text a page receives when a call's responder is dropped without an answer.
inline constexpr const char* kUnansweredText = "the command ended without an answer";

// Answers one page call. Copies share one call: the first resolve() or
// reject() through any copy answers it, every later answer is ignored and
// logged. When the last copy is destroyed without an answer, the call is
// rejected with kUnansweredText. Thread-safe: the runtime's sink posts the
// answer to the main loop, so workers may answer directly.
class Responder {
  public:
    using Sink = std::function<void(Answer)>;

    // `sink` receives the single answer on the thread that gives it.
    // `description` names the call in log lines (the command name; never
    // arguments or values).
    explicit Responder(Sink sink, std::string description = {});

    // Returns true when this was the call's answer, false when the call had
    // already been answered (then nothing is sent).
    bool resolve(nlohmann::json value) const;
    // Resolves with ready JSON text, delivered to the page unchanged (objects
    // keep their member order). Text that is not valid JSON rejects the call
    // with kNotJsonText instead.
    bool resolve_text(std::string json_text) const;
    bool reject(std::string message) const;
    // Sends a prepared answer (as resolve() or reject()).
    bool answer(Answer answer) const;

    // Whether the call has been answered.
    [[nodiscard]] bool answered() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace webview
