#include "app/app_main.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app/app_state.hpp"
#include "app/command_host.hpp"
#include "app/context.hpp"
#include "app/context_thread.hpp"
#include "app/logging.hpp"
#include "app/setup.hpp"
#include "app/updater_registration.hpp"
#include "commands/dispatcher.hpp"
#include "webview/builder.hpp"
#include "webview/plugins.hpp"

namespace vaskor {
namespace {

[[noreturn]] void fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(101);
}

// Web view automation (WebDriver) only when the program is started for it.
bool automation_requested() {
    const char* value = std::getenv("VASKOR_AUTOMATION");  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr && std::string(value) == "1";
}

}  // namespace

void app_main() {
    configure_logging_from_env();

    webview::Builder builder = webview::Builder::with_default_platform();
    builder.plugin(webview::fs_plugin());
    builder.plugin(webview::process_plugin());
    register_updater(builder);
    builder.plugin(webview::notification_plugin());
    builder.plugin(webview::dialog_plugin());

    auto state = std::make_shared<AppState>();
    builder.manage(state);
    builder.setup(&setup_hook);

    auto dispatcher = std::make_shared<commands::CommandDispatcher>();
    builder.invoke_handler([dispatcher, state](webview::Invocation inv) {
        const webview::Responder responder = inv.responder;
        const std::string command = inv.command;
        commands::CommandCall call{std::move(inv.command), std::move(inv.args), inv.responder,
                                   std::make_shared<AppCommandHost>(inv.app, state)};
        if (!dispatcher->dispatch_command(std::move(call))) {
            responder.reject(commands::command_not_found_text(command));
        }
    });
    builder.automation(automation_requested());

    std::optional<webview::Context> context;
    std::string context_error;
    const std::string thread_error =
        run_on_thread_with_stack("build_context", kContextStackSize, [&] {
            try {
                context = build_context();
            } catch (const std::exception& e) {
                context_error = e.what();
            }
        });
    if (!thread_error.empty()) fail("unable to create thread with 8MiB stack: " + thread_error);
    if (!context) fail("failed to create the generated application context: " + context_error);

    auto app = std::move(builder).build(std::move(*context));
    if (!app) fail("error while running the application: " + app.error().message);

    const int code = app->run();
    // The process ends with the event loop; commands still running on workers
    // end with it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace vaskor
