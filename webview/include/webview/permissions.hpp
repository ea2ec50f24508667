#pragma once
// The permission check of plug-in commands.

#include <string>
#include <string_view>
#include <vector>

#include "webview/context.hpp"
#include "webview/error.hpp"

namespace webview {

// Splits "plugin:<name>|<command>" into its two names; false for any other
// form.
struct PluginCommand {
    std::string plugin;
    std::string command;
};
bool parse_plugin_command(std::string_view key, PluginCommand& out);

// Grants a window a plug-in command when some capability names both the
// command key and (a pattern matching) the window's label.
class PermissionCheck {
  public:
    explicit PermissionCheck(std::vector<Capability> capabilities);

    // Success, or the refusal text for the page.
    [[nodiscard]] Status check(std::string_view command_key, std::string_view window_label) const;

  private:
    std::vector<Capability> capabilities_;
};

}  // namespace webview
