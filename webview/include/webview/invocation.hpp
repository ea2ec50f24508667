#pragma once
// One call of a command by a page.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "webview/app_handle.hpp"
#include "webview/responder.hpp"

namespace webview {

// A page called `command` (e.g. "download" or "plugin:fs|read_text_file")
// with one JSON object of arguments from the window `window_label`.
// The handler must answer through `responder` exactly once (from any
// thread); a responder dropped unanswered rejects the call.
struct Invocation {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string window_label;
    AppHandle app;
    Responder responder;
};

// The application's own command handler (the dispatcher). It runs on the
// main thread for every call whose name does not start with "plugin:";
// plug-in commands never reach it.
using InvokeHandler = std::function<void(Invocation)>;

}  // namespace webview
