/*
 * Starts the desktop shell. It configures logging, then fills a webview builder with plug-ins, the
 * shared AppState, the setup hook, an invoke handler that sends page calls to the command
 * dispatcher, a browser opener for outside links, and the automation flag. It then builds the
 * application with a context from build_context, runs the event loop, and ends the process with
 * the loop's exit code.
 */
#include "app/app_main.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_state.hpp"
#include "app/command_host.hpp"
#include "app/context.hpp"
#include "app/logging.hpp"
#include "app/setup.hpp"
#include "app/startup.hpp"
#include "app/updater_registration.hpp"
#include "auth/open_browser.hpp"
#include "commands/dispatcher.hpp"
#include "webview/builder.hpp"
#include "webview/plugins.hpp"

namespace vaskor {
namespace {

// Web view automation (WebDriver) only when the program is started for it.
bool automation_requested() {
    // Automation is enabled only for the exact text "1"; "true" or "0" leave it off.
    const char* value = std::getenv("VASKOR_AUTOMATION");  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr && std::string(value) == "1";
}

// The start-up sequence and the event loop; ends the process.
[[noreturn]] void start() {
    configure_logging_from_env();

    webview::Builder builder = webview::Builder::with_default_platform();
    builder.plugin(webview::fs_plugin());
    builder.plugin(webview::process_plugin());
    register_updater(builder);
    builder.plugin(webview::notification_plugin());
    builder.plugin(webview::dialog_plugin());

    // The same AppState is registered with the builder and captured by the invoke handler, so
    // every command host sees the client that a login installs.
    auto state = std::make_shared<AppState>();
    builder.manage(state);
    builder.setup(&setup_hook);

    auto dispatcher = std::make_shared<commands::CommandDispatcher>();
    builder.invoke_handler([dispatcher, state](webview::Invocation inv) {
        // The responder and the command name are copied before the invocation's fields are moved
        // into the call, so the not-found rejection can still use them after the call has been
        // moved into dispatch.
        const webview::Responder responder = inv.responder;
        const std::string command = inv.command;
        commands::CommandCall call{std::move(inv.command), std::move(inv.args), inv.responder,
                                   std::make_shared<AppCommandHost>(inv.app, state)};
        if (!dispatcher->dispatch_command(std::move(call))) {
            responder.reject(commands::command_not_found_text(command));
        }
    });
    builder.outside_opener([](const std::string& url) {
        if (auto opened = auth::open_browser(url); !opened) {
            spdlog::error("could not open {} in the browser: {}", url, opened.error().message);
        }
    });
    builder.automation(automation_requested());

    webview::Context context = build_context_on_thread(&build_context);

    auto app = std::move(builder).build(std::move(context));
    if (!app) fail_startup("error while running the application: " + app.error().message);

    const int code = app->run();
    // The process ends with the event loop; commands still running on workers
    // end with it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace

void app_main() {
    guard_startup(&start);
    // If guard_startup ever returns, this still ends the process, which keeps the [[noreturn]]
    // promise.
    std::_Exit(kStartupFailureStatus);  // not reached: start() ends the process
}

}  // namespace vaskor
