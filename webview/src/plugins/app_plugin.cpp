// "app": what the program is.

#include <string_view>

#include "table_plugin.hpp"
#include "webview/plugins.hpp"
#include "webview/version.hpp"

// The package format the program was built into ("deb"); empty for a plain
// build, which runs from its build or install folder.
#ifndef VASKOR_BUNDLE_TYPE
#define VASKOR_BUNDLE_TYPE ""
#endif

namespace webview::plugins {
namespace {

constexpr std::string_view kBundleType = VASKOR_BUNDLE_TYPE;

class AppPlugin : public TablePlugin {
  public:
    AppPlugin() : TablePlugin("app") {
        on("version", [](Args&, const Invocation& inv) -> Reply {
            return nlohmann::json(inv.app.context().package.version);
        });
        on("name", [](Args&, const Invocation& inv) -> Reply {
            return nlohmann::json(inv.app.context().package.product_name);
        });
        on("identifier", [](Args&, const Invocation& inv) -> Reply {
            return nlohmann::json(inv.app.context().package.identifier);
        });
        on("bundle_type", [](Args&, const Invocation&) -> Reply {
            if (kBundleType.empty()) return nlohmann::json();
            return nlohmann::json(kBundleType);
        });
        on("supports_multiple_windows",
           [](Args&, const Invocation&) -> Reply { return nlohmann::json(true); });
        on("shell_version",
           [](Args&, const Invocation&) -> Reply { return nlohmann::json(kRuntimeVersion); });
        // App life-cycle listeners (back button and the like) exist on mobile
        // systems only.
        unsupported("register_listener");
        unsupported("remove_listener");
    }
};

}  // namespace

std::unique_ptr<Plugin> app_plugin() {
    return std::make_unique<AppPlugin>();
}

}  // namespace webview::plugins
