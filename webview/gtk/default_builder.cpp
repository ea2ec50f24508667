/*
 * Supplies the GTK platform that Builder::with_default_platform builds with.
 */
#include "gtk_platform.hpp"
#include "webview/builder.hpp"

namespace webview {

Builder Builder::with_default_platform() {
    return Builder(std::make_unique<GtkPlatform>());
}

}  // namespace webview
