/*
 * Dispatches a command by name to the plug-in's synchronous handlers first, then to its
 * asynchronous ones, and turns the outcome into a responder answer. Argument errors recorded in
 * Args win over a handler's reply, a thrown exception is rejected with its text, and an unknown
 * command is rejected with a text naming plug-in and command.
 */
#include "table_plugin.hpp"

#include <exception>

namespace webview::plugins {

void TablePlugin::invoke(std::string_view command, Invocation inv) {
    const std::string full = "plugin:" + name_ + "|" + std::string(command);
    Args args(inv.args, full);
    try {
        if (auto it = sync_.find(command); it != sync_.end()) {
            Reply reply = it->second(args, inv);
            if (!args.ok()) {
                inv.responder.reject(args.error());
            } else if (reply) {
                inv.responder.resolve(std::move(reply.value()));
            } else {
                inv.responder.reject(reply.error().message);
            }
            return;
        }
        if (auto it = async_.find(command); it != async_.end()) {
            it->second(args, inv);
            // Asynchronous handlers answer through the responder themselves; only argument
            // failures are answered here.
            if (!args.ok()) inv.responder.reject(args.error());
            return;
        }
    } catch (const std::exception& e) {
        inv.responder.reject(e.what());
        return;
    }
    inv.responder.reject(unknown_plugin_command_text(name_, command));
}

void TablePlugin::unsupported(const std::string& command) {
    on(command,
       [command](Args&, const Invocation&) -> Reply { return Error{unsupported_text(command)}; });
}

}  // namespace webview::plugins

namespace webview {
std::string unknown_plugin_command_text(std::string_view plugin, std::string_view command) {
    return "command " + std::string(command) + " not found in plugin " + std::string(plugin);
}
}  // namespace webview
