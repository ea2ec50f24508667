#pragma once
// Plug-ins: named sets of commands that pages call as
// "plugin:<name>|<command>", after the permission check.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "webview/app_handle.hpp"
#include "webview/error.hpp"
#include "webview/invocation.hpp"

namespace webview {

class Plugin {
  public:
    virtual ~Plugin() = default;

    // The name in "plugin:<name>|...".
    [[nodiscard]] virtual std::string name() const = 0;

    // Called once when the application is built, in registration order, on
    // the main thread. `settings` is the context's plugins[name()] (null when
    // absent). An error fails the build.
    virtual Status initialize(const AppHandle& app, const nlohmann::json& settings) {
        (void)app;
        (void)settings;
        return std::nullopt;
    }

    // Handles one command (the part after "|"); the permission check has
    // passed. Runs on the main thread; answer through inv.responder exactly
    // once, from any thread. Reject unknown commands with
    // unknown_plugin_command_text().
    virtual void invoke(std::string_view command, Invocation inv) = 0;

    // Script injected into every page at document start (the plug-in's global
    // page API), or empty.
    [[nodiscard]] virtual std::string page_script() const { return {}; }
};

std::string unknown_plugin_command_text(std::string_view plugin, std::string_view command);

}  // namespace webview
