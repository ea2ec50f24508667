/*
 * Registers the updater plug-in with the application builder.
 */
#include "app/updater_registration.hpp"

#include "updater/updater_plugin.hpp"

namespace vaskor {

void register_updater(webview::Builder& builder) {
    builder.plugin(updater::updater_plugin());
}

}  // namespace vaskor
