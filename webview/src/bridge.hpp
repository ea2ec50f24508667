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
// "args": <object, optional>, "page": <text, optional>, "key": <text>}.
// A message without a call id or command name is no call at all; one whose
// arguments are not an object is a call that gets an error answer. `page` is a token
// that the page API draws at each page load: answers and channel messages
// carry it back, so that a page never takes another load's answer for its
// own (call ids start again at every load).
struct BridgeCall {
    std::uint64_t id = 0;
    std::string command;
    nlohmann::json args;
    std::string page;
    std::string key;
    // Set when "args" is there but is not an object, or holds a text with a
    // NUL character anywhere (a member's value or name, at any depth): the
    // call is answered with this text instead of being run.
    std::optional<std::string> args_error;
};

Expected<BridgeCall> parse_bridge_call(std::string_view message);

// JSON text that is also a safe JavaScript expression.
std::string to_script_literal(const nlohmann::json& value);
// The same for JSON text, kept as written (it must be valid JSON).
std::string json_text_literal(std::string_view json_text);

// Scripts run in a page to deliver an answer, an event, a channel message.
std::string answer_script(std::uint64_t id, std::string_view page, const Answer& answer);
std::string event_script(std::string_view event, const nlohmann::json& payload);
std::string event_text_script(std::string_view event, std::string_view payload_text);
std::string channel_script(std::uint64_t channel, std::string_view page,
                           const nlohmann::json& message);

// `script` made to run only in a document of `origin`. The runtime already
// sends nothing to a window that shows another site; this covers the moment
// in which the window has moved on but the runtime has not heard of it yet.
std::string origin_guarded_script(std::string_view origin, const std::string& script);

// The page API, injected at document start (window.__VASKOR__). `key` is
// the window's bridge key: the API sends it with every call, and native
// code drops messages without it. It lives in the API's closure, out of reach
// of other frames (which can reach the message handler itself).
std::string page_api_script(std::string_view key);

// A fresh random bridge key (32 hexadecimal digits).
std::string new_bridge_key();

}  // namespace webview
