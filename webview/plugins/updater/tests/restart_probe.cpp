// A stand-in for the program in update tests: started from its install
// folder, it prints its version, asks the updater to check and install as the
// page does, then restarts through the process plug-in, which starts whatever
// program is now at its path.
//
// Arguments: release endpoint, public key (configured form), download folder.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <iostream>

#include "updater/updater_plugin.hpp"
#include "webview/plugins.hpp"
#include "webview/testing/headless_app.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: restart_probe ENDPOINT PUBKEY DOWNLOAD_DIR\n";
        return 2;
    }
    std::cout << "0.14.1" << std::endl;
    // Standard output carries only versions.
    spdlog::set_default_logger(spdlog::stderr_color_mt("probe"));

    webview::Context context;
    context.package.identifier = "com.vaskor.client";
    context.package.version = "0.14.1";
    context.capabilities.push_back({"main",
                                    {"main"},
                                    {"plugin:updater|check", "plugin:updater|download_and_install",
                                     "plugin:process|restart"}});
    context.plugins["updater"] = {{"endpoints", {argv[1]}}, {"pubkey", argv[2]}};
    webview::testing::HeadlessApp app(context, [&](webview::Builder& builder) {
        builder.plugin(webview::process_plugin());
        // No install folder given: the folder of this executable.
        builder.plugin(vaskor::updater::updater_plugin({{}, argv[3]}));
    });
    if (!app.built()) {
        std::cerr << "build failed: " << app.build_error() << "\n";
        return 3;
    }
    const auto offer = app.call("plugin:updater|check");
    if (!offer || !offer->ok || offer->value.is_null()) {
        std::cerr << "no offer: " << (offer ? offer->value.dump() : "no answer") << "\n";
        return 4;
    }
    const auto installed =
        app.call("plugin:updater|download_and_install", {{"rid", offer->value["rid"]}}, "main",
                 std::chrono::seconds(60));
    if (!installed || !installed->ok) {
        std::cerr << "install failed: " << (installed ? installed->value.dump() : "no answer")
                  << "\n";
        return 5;
    }
    // The restart starts the program at this one's path and ends the event
    // loop, which ends this program with the loop's code.
    const auto restarted = app.call("plugin:process|restart");
    app.pump();
    if (!restarted || !restarted->ok || !app.platform().quit_code) {
        std::cerr << "no restart: " << (restarted ? restarted->value.dump() : "no answer") << "\n";
        return 6;
    }
    return *app.platform().quit_code;
}
