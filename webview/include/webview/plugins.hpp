#pragma once
// The runtime's plug-ins.

#include <memory>
#include <vector>

#include "webview/plugin.hpp"

namespace webview {

// Registered by the application (Builder::plugin), in its chosen order.
std::unique_ptr<Plugin> fs_plugin();            // "fs": files within the file scope
std::unique_ptr<Plugin> process_plugin();       // "process": exit, restart
std::unique_ptr<Plugin> notification_plugin();  // "notification": desktop notifications
std::unique_ptr<Plugin> dialog_plugin();        // "dialog": open, save, message

// The runtime's own plug-ins, always present: "app", "event", "window",
// "path", "menu".
std::vector<std::unique_ptr<Plugin>> core_plugins();

}  // namespace webview
