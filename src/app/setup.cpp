/*
 * Builds each configured window with the program's user agent.
 */
#include "app/setup.hpp"

#include "webview/builder.hpp"

namespace vaskor {

std::string user_agent(std::string_view version) {
    return "VaskorClient/" + std::string(version);
}

webview::Status setup_hook(const webview::AppHandle& app) {
    const std::string agent = user_agent(app.context().package.version);
    const auto windows = app.context().windows;
    for (const auto& window : windows) {
        // An engaged status is a failure; it ends the loop, so later windows are not created.
        if (auto status = webview::WindowBuilder(app, window).user_agent(agent).build())
            return status;
    }
    return std::nullopt;
}

}  // namespace vaskor
