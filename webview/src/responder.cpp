/*
 * Copies of a Responder share one State, so they all answer the same call: the atomic answered
 * flag lets only the first answer reach the sink, and later ones are logged and return false. If
 * the last copy is destroyed unanswered, the destructor logs it and rejects the call with
 * kUnansweredText when a sink exists.
 */
#include "webview/responder.hpp"

#include <spdlog/spdlog.h>

#include <atomic>
#include <utility>

#include "log.hpp"

namespace webview {

struct Responder::State {
    Sink sink;
    std::string description;
    std::atomic<bool> answered{false};

    State(Sink s, std::string d) : sink(std::move(s)), description(std::move(d)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (!answered.exchange(true)) {
            bridge_log()->warn("call {} dropped without an answer", description);
            if (sink) sink(Answer{false, kUnansweredText});
        }
    }
};

Responder::Responder(Sink sink, std::string description)
    : state_(std::make_shared<State>(std::move(sink), std::move(description))) {}

bool Responder::answer(Answer answer) const {
    if (state_->answered.exchange(true)) {
        bridge_log()->warn("call {} answered more than once; later answer ignored",
                           state_->description);
        return false;
    }
    if (state_->sink) state_->sink(std::move(answer));
    return true;
}

bool Responder::resolve(nlohmann::json value) const {
    return answer(Answer{true, std::move(value)});
}

bool Responder::resolve_text(std::string json_text) const {
    // Text that is not JSON is rejected; valid text is kept beside the parsed value so the page
    // gets it as written, with its member order.
    auto value = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        bridge_log()->warn("call {} resolved with text that is not JSON", state_->description);
        return reject(kNotJsonText);
    }
    return answer(Answer{true, std::move(value), std::move(json_text)});
}

bool Responder::reject(std::string message) const {
    return answer(Answer{false, nlohmann::json(std::move(message))});
}

bool Responder::answered() const {
    return state_->answered.load();
}

}  // namespace webview
