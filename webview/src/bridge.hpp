#pragma once
// The wire format between the page API and native code.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "webview/error.hpp"
#include "webview/responder.hpp"

namespace webview {

// One call posted by a page: {"id": <positive integer>, "cmd": <text>,
// "args": <object, optional>}.
struct BridgeCall {
    std::uint64_t id = 0;
    std::string command;
    nlohmann::json args;
};

Expected<BridgeCall> parse_bridge_call(std::string_view message);

// JSON text that is also a safe JavaScript expression.
std::string to_script_literal(const nlohmann::json& value);

// Scripts run in a page to deliver an answer, an event, a channel message.
std::string answer_script(std::uint64_t id, const Answer& answer);
std::string event_script(std::string_view event, const nlohmann::json& payload);
std::string channel_script(std::uint64_t channel, const nlohmann::json& message);

// The page API, injected at document start (window.__VASKOR__).
std::string page_api_script();

}  // namespace webview
