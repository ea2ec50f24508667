/*
 * Lists the built-in plug-ins: app, event, window, path and menu, each made by its own factory, in
 * that order. The vector owns them, and dialog is not among them.
 */
#include "webview/plugins.hpp"

namespace webview {
namespace plugins {
std::unique_ptr<Plugin> app_plugin();
std::unique_ptr<Plugin> event_plugin();
std::unique_ptr<Plugin> window_plugin();
std::unique_ptr<Plugin> path_plugin();
std::unique_ptr<Plugin> menu_plugin();
}  // namespace plugins

std::vector<std::unique_ptr<Plugin>> core_plugins() {
    std::vector<std::unique_ptr<Plugin>> out;
    out.push_back(plugins::app_plugin());
    out.push_back(plugins::event_plugin());
    out.push_back(plugins::window_plugin());
    out.push_back(plugins::path_plugin());
    out.push_back(plugins::menu_plugin());
    return out;
}

}  // namespace webview
